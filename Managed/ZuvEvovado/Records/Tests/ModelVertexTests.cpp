// The full vertex record: approximate equality over every channel (flags ignored), the coarse
// hashes against the recurrence computed in 64 bits, the component-wise arithmetic, normalisation,
// and the mean and blend of records with and without their optional channels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <unordered_set>
#include <vector>

#include "Managed/ZuvEvovado/Records/ModelVertex.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::ModelVertex;
using ZuvEvovado::VectorHash;

// Lets records be kept in an unordered set, which pairs this hash with the record's approximate
// ==. Going through an unsigned 32-bit value keeps a negative hash from being sign-extended when
// it widens to size_t.
struct ModelVertexHash
{
    std::size_t operator()(const ModelVertex& v) const { return static_cast<std::uint32_t>(v.GetHashCode()); }
};

// Component k of the record in field order (26 in all), for writing and reading alike.
float& Component(ModelVertex& v, int k)
{
    // The pointer table is rebuilt on each call, but the reference returned points into the record
    // itself, so it stays valid as long as the record does. The index is not checked and must be 0
    // to 25. The presence flags are not among the components.
    float* all[] = {&v.position.x,  &v.position.y,  &v.position.z,  &v.color.r,     &v.color.g,
                    &v.color.b,     &v.color.a,     &v.normal.x,    &v.normal.y,    &v.normal.z,
                    &v.tangent.x,   &v.tangent.y,   &v.tangent.z,   &v.tangent.w,   &v.texcoord0.x,
                    &v.texcoord0.y, &v.texcoord1.x, &v.texcoord1.y, &v.texcoord2.x, &v.texcoord2.y,
                    &v.texcoord2.z, &v.texcoord2.w, &v.texcoord3.x, &v.texcoord3.y, &v.texcoord3.z,
                    &v.texcoord3.w};
    return *all[k];
}
// Must match the number of pointers in Component: a larger value would read past the table, a
// smaller one would leave components untested.
constexpr int kComponents = 26;

ModelVertex RandomVertex(std::mt19937& random)
{
    // The range covers both signs, so the random records also reach the hash's treatment of
    // negative values. The presence flags keep their defaults, and tests that need them set them
    // themselves.
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    ModelVertex v;
    for (int k = 0; k < kComponents; ++k)
        Component(v, k) = value(random);
    return v;
}

TEST(ModelVertex, EqualityCoversEveryChannelAndTheHashAgrees)
{
    ModelVertex base;
    base.position = {1, 2, 3};
    base.texcoord0 = {0.5f, 0.25f};
    struct Case
    {
        const char* what;
        void (*change)(ModelVertex&);
        bool equal;
    };
    // Each unequal row changes one component of one channel, so a comparison that skipped a
    // channel would fail under that channel's name. The last two rows change something that must
    // not count.
    const Case cases[] = {
        {"same", [](ModelVertex&) {}, true},
        {"position", [](ModelVertex& v) { v.position.z = 3.5f; }, false},
        {"colour", [](ModelVertex& v) { v.color.g = 1; }, false},
        {"normal", [](ModelVertex& v) { v.normal.y = 1; }, false},
        {"tangent", [](ModelVertex& v) { v.tangent.w = -1; }, false},
        {"uv", [](ModelVertex& v) { v.texcoord0.x = 0.75f; }, false},
        {"uv1", [](ModelVertex& v) { v.texcoord1.y = 0.75f; }, false},
        {"uv2", [](ModelVertex& v) { v.texcoord2.z = 0.75f; }, false},
        {"uv3", [](ModelVertex& v) { v.texcoord3.w = 0.75f; }, false},
        {"negative zero", [](ModelVertex& v) { v.normal.x = -0.0f; }, true},
        {"flags", [](ModelVertex& v) { v.normalPresent = v.texcoord3Present = true; }, true},
    };
    for (const Case& c : cases)
    {
        ModelVertex other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal) << c.what;
        if (c.equal)
        {
            // Equal records must hash alike or a hashed set could hold both. Unequal rows are left
            // out, since colour or tangent changes do not alter the hash.
            EXPECT_EQ(base.GetHashCode(), other.GetHashCode()) << c.what;
        }
    }
    // Both records get a NaN in the same place, so even their matching components fail the
    // comparison.
    ModelVertex a = base, b = base;
    a.texcoord0.y = std::nanf("");
    b.texcoord0.y = std::nanf("");
    EXPECT_FALSE(a == b) << "not a number is within no tolerance of anything";
    // The second base is dropped as a duplicate. The NaN hashes as 0, so a and b have the same
    // hash and only the failing == keeps them apart, which leaves three records.
    std::unordered_set<ModelVertex, ModelVertexHash> set = {base, a, b, base};
    EXPECT_EQ(set.size(), 3u);
}

TEST(ModelVertex, EveryComponentMustLieStrictlyWithinTheTolerance)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(45221);
    const ModelVertex base = RandomVertex(random);
    for (int k = 0; k < kComponents; ++k)
    {
        // The deltas lie on both sides of the tolerance, with 0.00005 inside and 0.0002 outside,
        // in both signs, so a comparison without an absolute value would be caught. Values below 4
        // in size are spaced finely enough in single precision for these steps to survive
        // rounding.
        const struct
        {
            float delta;
            bool equal;
        } deltas[] = {
            {0.0002f, false}, {-0.0002f, false}, {0.00005f, true}, {-0.00005f, true}, {0.01f, false}};
        for (const auto& d : deltas)
        {
            ModelVertex other = base;
            Component(other, k) += d.delta;
            EXPECT_EQ(base.ApproximatelyEquals(other), d.equal) << "component " << k << " by " << d.delta;
            // The comparison is repeated with the operands exchanged because equality has to be
            // symmetric.
            EXPECT_EQ(other.ApproximatelyEquals(base), d.equal) << "component " << k << " by " << d.delta;
        }
    }
    EXPECT_TRUE(ModelVertex(true) == ModelVertex(false)) << "records apart only in their flags";
}

TEST(ModelVertex, ConstructionSetsEveryFlagAlike)
{
    for (bool present : {false, true})
    {
        // The argument sets the eight presence flags and nothing else; the components stay zero
        // either way, as the loop below checks.
        const ModelVertex v(present);
        const bool flags[] = {v.positionPresent,  v.colorPresent,     v.normalPresent,    v.tangentPresent,
                              v.texcoord0Present, v.texcoord1Present, v.texcoord2Present, v.texcoord3Present};
        for (bool flag : flags)
            EXPECT_EQ(flag, present);
        // Component takes a non-const reference, so a const record has to be copied before it can
        // be read this way.
        ModelVertex copy = v;
        for (int k = 0; k < kComponents; ++k)
            EXPECT_EQ(Component(copy, k), 0.0f) << k;
    }
    EXPECT_FALSE(ModelVertex().texcoord2Present);
}

// The hash recurrence in 64 bits, reduced to 32 at the end.
std::int32_t Recurrence(std::initializer_list<std::int64_t> parts, std::int64_t multiplierLast = 29)
{
    // Starts at 27 and folds in each part as h * 29 + p. Two zero parts give 27 * 29 * 29 = 22707,
    // and three give 658503.
    std::int64_t h = 27;
    std::size_t i = 0;
    for (std::int64_t p : parts)
    {
        // The counter is raised before the comparison, so it equals the number of parts exactly at
        // the last one, which may use a different multiplier.
        const std::int64_t m = (++i == parts.size()) ? multiplierLast : 29;
        // Masking at every step gives the same result as reducing once at the end, and it keeps h
        // below 2^32, so the next product cannot overflow 64 bits. A negative part wraps as it
        // would in 32 bits.
        h = (h * m + p) & 0xFFFFFFFFll;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(h));
}

TEST(ModelVertex, HashesFollowTheTruncatedThousandths)
{
    // A value is multiplied by 1000, truncated, and reduced modulo 2147483647, with negatives and
    // NaN giving 0. So 1.5 gives 1500, and 0.0009 gives 0 because 0.9 is cut off. The row near
    // 2147483.75 reaches 2147483648, whose remainder is 1. Infinity is expected to act as the
    // largest unsigned 64-bit value, which leaves 3.
    const struct
    {
        float x;
        std::int32_t hash;
    } floats[] = {
        {0.001f, 1},
        {1.5f, 1500},
        {-1.5f, 0},
        {-0.001f, 0},
        {0.0f, 0},
        {-0.0f, 0},
        {0.0009f, 0},
        {2.75f, 2750},
        {2147483.75f, 1}, // the single-precision product rounds to 2^31
        {std::nanf(""), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::infinity(), static_cast<std::int32_t>(UINT64_MAX % 2147483647u)},
    };
    for (const auto& f : floats)
        EXPECT_EQ(VectorHash::HashFloat(f.x), f.hash) << f.x;

    // With zero coordinates only the start value and multipliers remain, so these three constants
    // pin them: each further coordinate multiplies the previous result by 29.
    EXPECT_EQ(VectorHash::HashVector2(Vector2{0, 0}), 22707);
    EXPECT_EQ(VectorHash::HashVector3(Vector3{0, 0, 0}), 658503);
    EXPECT_EQ(VectorHash::HashVector4(Vector4{0, 0, 0, 0}), 19096587);
    EXPECT_EQ(VectorHash::HashVector3(Vector3{-1, -2, 0.001f}),
              VectorHash::HashVector3(Vector3{-5, -7, 0.001f}))
        << "negative coordinates all hash as 0";

    std::mt19937 random(7);
    // Below 3000 the thousandths stay under 3000000, so the modulo does not change them in this
    // loop; the table above covers the case where it does.
    std::uniform_real_distribution<float> value(0.0f, 3000.0f);
    for (int round = 0; round < 500; ++round)
    {
        const Vector4 v{value(random), value(random), value(random), value(random)};
        const std::int64_t hx = VectorHash::HashFloat(v.x), hy = VectorHash::HashFloat(v.y),
                           hz = VectorHash::HashFloat(v.z), hw = VectorHash::HashFloat(v.w);
        // The product is taken in single precision as well, since a double product could truncate
        // to a neighbouring integer.
        ASSERT_EQ(hx, static_cast<std::int64_t>(static_cast<std::uint64_t>(v.x * 1000.0f) % 2147483647u));
        ASSERT_EQ(VectorHash::HashVector2(Vector2{v.x, v.y}), Recurrence({hx, hy}));
        ASSERT_EQ(VectorHash::HashVector3(Vector3{v.x, v.y, v.z}), Recurrence({hx, hy, hz}));
        ASSERT_EQ(VectorHash::HashVector4(v), Recurrence({hx, hy, hz, hw}));

        ModelVertex record = RandomVertex(random);
        // The record's hash is built from three finished hashes, not from raw coordinates:
        // position, first UVs, then normal, with 31 as the multiplier of the last step.
        const std::int32_t expected =
            Recurrence({VectorHash::HashVector3(record.position), VectorHash::HashVector2(record.texcoord0),
                        VectorHash::HashVector3(record.normal)},
                       31);
        ASSERT_EQ(record.GetHashCode(), expected);
        // These changes make the record unequal to what it was, yet its hash must stay put. Such
        // collisions are allowed; == tells the records apart.
        record.tangent.x += 9;
        record.texcoord3.y += 9;
        record.color.r += 9;
        ASSERT_EQ(record.GetHashCode(), expected) << "only position, first UVs and normal take part";
    }
}

TEST(ModelVertex, ArithmeticIsComponentWiseAndKeepsTheLeftFlags)
{
    std::mt19937 random(221);
    for (int round = 0; round < 200; ++round)
    {
        ModelVertex a = RandomVertex(random);
        ModelVertex b = RandomVertex(random);
        // The two operands carry different flags, so the result shows whose were kept.
        a.normalPresent = true;
        a.texcoord2Present = true;
        b.colorPresent = true;
        // The lower bound of 0.1 keeps the divisor away from zero, which has its own check at the
        // end of the test.
        const float s = std::uniform_real_distribution<float>(0.1f, 7.0f)(random);
        const ModelVertex sum = a + b, difference = a - b, scaled = a * s, divided = a / s;
        for (int k = 0; k < kComponents; ++k)
        {
            // Exact equality is right here because each component is a single float operation,
            // done the same way on both sides. The const_cast is there because Component takes a
            // non-const reference; nothing is written through it.
            ASSERT_EQ(Component(const_cast<ModelVertex&>(sum), k), Component(a, k) + Component(b, k)) << k;
            ASSERT_EQ(Component(const_cast<ModelVertex&>(difference), k), Component(a, k) - Component(b, k))
                << k;
            ASSERT_EQ(Component(const_cast<ModelVertex&>(scaled), k), Component(a, k) * s) << k;
            // Compared with a true division, because multiplying by the reciprocal of s could
            // round differently and fail the exact match.
            ASSERT_EQ(Component(const_cast<ModelVertex&>(divided), k), Component(a, k) / s)
                << k << " by " << s;
        }
        for (const ModelVertex* r : {&sum, &difference, &scaled, &divided})
        {
            EXPECT_TRUE(r->normalPresent);
            EXPECT_TRUE(r->texcoord2Present);
            EXPECT_FALSE(r->colorPresent) << "the right operand's flags do not travel";
        }
    }
    ModelVertex v;
    v.position = {1, -1, 0};
    // Division by zero is not guarded and follows floating-point rules: 1 gives infinity, -1 gives
    // negative infinity, and 0 gives NaN.
    v.DivideInPlace(0.0f);
    EXPECT_EQ(v.position.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(v.position.y, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(v.position.z));
}

TEST(ModelVertex, NormalizeAllGivesUnitChannelsOrZero)
{
    std::mt19937 random(12);
    ModelVertex v = RandomVertex(random);
    // Its length of 0.000001 is below the 0.00001 limit, so this channel is meant to be zeroed
    // instead of scaled up to unit length.
    v.texcoord1 = {0.000001f, 0.0f};
    const ModelVertex before = v;
    v.NormalizeAll();
    auto length = [](std::initializer_list<float> c)
    {
        // Summing in double keeps the measurement's own rounding far below the 1e-6 allowed by the
        // checks.
        double sum = 0;
        for (float x : c)
            sum += static_cast<double>(x) * x;
        return std::sqrt(sum);
    };
    EXPECT_NEAR(length({v.position.x, v.position.y, v.position.z}), 1.0, 1e-6);
    EXPECT_NEAR(length({v.color.r, v.color.g, v.color.b, v.color.a}), 1.0, 1e-6);
    EXPECT_NEAR(length({v.normal.x, v.normal.y, v.normal.z}), 1.0, 1e-6);
    EXPECT_NEAR(length({v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w}), 1.0, 1e-6);
    EXPECT_NEAR(length({v.texcoord0.x, v.texcoord0.y}), 1.0, 1e-6);
    EXPECT_NEAR(length({v.texcoord2.x, v.texcoord2.y, v.texcoord2.z, v.texcoord2.w}), 1.0, 1e-6);
    EXPECT_NEAR(length({v.texcoord3.x, v.texcoord3.y, v.texcoord3.z, v.texcoord3.w}), 1.0, 1e-6);
    EXPECT_EQ(v.texcoord1, (Vector2{0, 0})) << "a length at or below 0.00001 becomes zero";
    // Dividing the original by its own length gives the expected unit vector, which also rules out
    // a flipped or altered direction.
    const double p = length({before.position.x, before.position.y, before.position.z});
    EXPECT_NEAR(v.position.x, before.position.x / p, 1e-6) << "the direction is kept";
    EXPECT_EQ(ModelVertex().ToText(), "(0.00, 0.00, 0.00)");
}

TEST(ModelVertex, MeanAveragesEachOptionalChannelOverItsCarriers)
{
    // Tangents, texcoord3 and the normals of vertices 0 and 2 hold real values or positions in the
    // list but lack their flag, so the results show that the flag, not the value, decides who
    // takes part.
    std::vector<ModelVertex> vertices(4);
    for (int i = 0; i < 4; ++i)
    {
        ModelVertex& v = vertices[static_cast<std::size_t>(i)];
        v.position = {static_cast<float>(i), 0, 0};
        v.color = {1, static_cast<float>(i), 0, 1};
        v.texcoord0 = {static_cast<float>(2 * i), 1};
        v.normal = {0, static_cast<float>(10 * i), 0};
        v.normalPresent = i % 2 == 1; // vertices 1 and 3
        v.tangent = {1, 1, 1, 1};
        v.texcoord1 = {static_cast<float>(i), static_cast<float>(i)};
        v.texcoord1Present = i == 2;
        v.texcoord3 = {5, 5, 5, 5}; // carried by none
        v.positionPresent = v.colorPresent = v.texcoord0Present = true;
    }
    const ModelVertex all = ModelVertex::Mean(vertices);
    // Position, colour and first UVs are averaged over all four vertices: x is (0 + 1 + 2 + 3) / 4
    // = 1.5.
    EXPECT_EQ(all.position, (Vector3{1.5f, 0, 0}));
    EXPECT_FLOAT_EQ(all.color.g, 1.5f);
    EXPECT_EQ(all.texcoord0, (Vector2{3, 1}));
    // The divisor is the number of carriers: (10 + 30) / 2 = 20, where dividing by all four
    // vertices would give 10.
    EXPECT_EQ(all.normal, (Vector3{0, 20, 0})) << "the mean of vertices 1 and 3";
    EXPECT_EQ(all.texcoord1, (Vector2{2, 2}));
    EXPECT_EQ(all.tangent, (Vector4{0, 0, 0, 0})) << "no vertex carries tangents";
    EXPECT_EQ(all.texcoord3, (Vector4{0, 0, 0, 0}));
    // The mean's flags stay off even for channels it did average. Passed on to another Mean as it
    // is, its normal would be left out.
    EXPECT_FALSE(all.positionPresent || all.colorPresent || all.normalPresent || all.texcoord1Present);

    // Repeated indexes count each time: x is (3 + 3 + 0) / 3 = 2. Vertex 0 carries no normal, so
    // the normal is (30 + 30) / 2 = 30.
    const std::vector<std::int32_t> some = {3, 3, 0};
    const ModelVertex listed = ModelVertex::Mean(vertices, &some);
    EXPECT_EQ(listed.position, (Vector3{2, 0, 0}));
    EXPECT_EQ(listed.normal, (Vector3{0, 30, 0}));
    // Index 4 is one past the last vertex, and the list is range-checked.
    const std::vector<std::int32_t> outside = {0, 4};
    EXPECT_EQ(RaisedClass([&] { (void)ModelVertex::Mean(vertices, &outside); }), "IndexOutOfRangeException");
}

TEST(ModelVertex, BlendTakesAnOptionalChannelFromWhicheverCarriesIt)
{
    // Both records start with all flags on, so the lines below only have to switch off the
    // channels that are missing on one side or both.
    ModelVertex x(true), y(true);
    x.position = {0, 0, 0};
    y.position = {4, 8, -4};
    x.color = {1, 0, 0, 1};
    y.color = {0, 1, 0, 0};
    x.texcoord0 = {0, 1};
    y.texcoord0 = {1, 0};
    x.normal = {1, 0, 0};
    y.normal = {0, 1, 0};
    x.tangent = {1, 0, 0, 1};
    y.tangent = {0, 0, 1, -1};
    y.tangentPresent = false; // x alone
    x.texcoord1 = {3, 3};
    y.texcoord1 = {7, 7};
    x.texcoord1Present = false; // y alone
    x.texcoord2 = {1, 1, 1, 1};
    y.texcoord2 = {2, 2, 2, 2};
    x.texcoord2Present = y.texcoord2Present = false; // neither
    x.colorPresent = y.texcoord0Present = false;     // not consulted
    // The weight w belongs to y: at 0.25 the x position is 0 * 0.75 + 4 * 0.25 = 1. The normal
    // becomes (0.75, 0.25, 0), which shows that the blend does not normalise it.
    const struct
    {
        float w;
        Vector3 position;
        Vector3 normal;
    } cases[] = {
        {0.0f, {0, 0, 0}, {1, 0, 0}}, {0.25f, {1, 2, -1}, {0.75f, 0.25f, 0}}, {1.0f, {4, 8, -4}, {0, 1, 0}}};
    for (const auto& c : cases)
    {
        const ModelVertex b = ModelVertex::Blend(x, y, c.w);
        // Exact comparison works because the weights 0, 0.25 and 1 and these inputs give results
        // that floats hold exactly.
        EXPECT_EQ(b.position, c.position) << c.w;
        EXPECT_EQ(b.normal, c.normal) << c.w;
        EXPECT_FLOAT_EQ(b.color.r, 1 - c.w);
        EXPECT_FLOAT_EQ(b.color.g, c.w);
        EXPECT_FLOAT_EQ(b.texcoord0.x, c.w);
        // A channel carried by one record is taken unweighted, so x's tangent comes through whole
        // even at w = 1, where blended channels come entirely from y.
        EXPECT_EQ(b.tangent, x.tangent) << "only x carries tangents";
        EXPECT_EQ(b.texcoord1, y.texcoord1) << "only y carries the second UVs";
        EXPECT_EQ(b.texcoord2, (Vector4{0, 0, 0, 0})) << "neither carries the third UVs";
        // As with Mean, these flags are off in the result even where a value was filled in, so a
        // caller who needs them must set them afterwards.
        EXPECT_FALSE(b.positionPresent || b.normalPresent || b.tangentPresent || b.texcoord1Present);
    }
}
} // namespace
} // namespace zuvevovadotests
