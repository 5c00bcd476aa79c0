/*
 * Checks the welding of duplicate vertices, with and without attribute records, including the
 * rewritten index list and the table from old to new vertex numbers. Positions have to compare
 * equal as floats, attribute floats may differ by a small tolerance, and attribute words must
 * match bit for bit. The first vertex of a group survives and later ones are renumbered to close
 * the gaps. A false result means that nothing was merged, either because there was nothing to
 * merge or because the input was refused, and the log tells the two apart.
 */
#include "Runtime/Geometry/VertexWelding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Tests/LogCapture.h"

namespace
{
dynamic_array<Vector3f> Positions(std::initializer_list<Vector3f> items)
{
    return dynamic_array<Vector3f>(items);
}

// Copies into a std::vector, which gtest can compare in one step and print when a check fails.
std::vector<int32_t> ToVector(const dynamic_array<int32_t>& a)
{
    return std::vector<int32_t>(a.begin(), a.end());
}
std::vector<uint32_t> ToVector(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

// Exposes the bit pattern, since == cannot tell 0.0 from -0.0. Copying the bytes avoids reading a
// float through an integer pointer.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The bucket the weld picks for a position among `buckets` heads.
uint32_t BucketOf(const Vector3f& p, uint32_t buckets)
{
    // Repeats the weld's own hash, so the two have to change together. All arithmetic is unsigned
    // and wraps.
    uint32_t h = Bits(p.x) + 11u * Bits(p.y) - 17u * Bits(p.z);
    // A flipped sign bit adds 2^31 times an odd factor (1, 11 or -17), which modulo 2^32 changes
    // bit 31 alone. Masking that bit makes the hash blind to signs.
    h &= 0x7FFFFFFFu;
    // Folds high bits down, because the mask below keeps just the lowest ones.
    h = h ^ (h >> 12) ^ (h >> 22);
    // The bucket count must be a power of two for this mask to work; with 2 buckets only bit 0
    // remains.
    return h & (buckets - 1);
}

// Only the first float and the first word vary, so two records differ exactly where a test wants
// them to.
WeldVertexAttributes Record(float a, uint32_t word)
{
    return WeldVertexAttributes{{a, 0.5f, 0.25f, 1.0f}, {word, 2u, 3u, 4u}};
}
} // namespace

TEST(VertexWelding, DistinctVerticesStayAndRemapIsIdentity)
{
    auto positions = Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    dynamic_array<WeldVertexAttributes> attributes{Record(0, 1), Record(0, 2), Record(0, 3), Record(0, 4)};
    dynamic_array<uint32_t> indices{0, 1, 2, 2, 1, 3};
    // Stale content of the wrong length: the remap table has to be resized and overwritten, not
    // appended to.
    dynamic_array<int32_t> remap{7, 7};
    EXPECT_FALSE(WeldVertices(positions, attributes, indices, remap));
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[3].z, 1.0f);
    ASSERT_EQ(attributes.size(), 4u);
    EXPECT_EQ(attributes[2].words[0], 3u);
}

TEST(VertexWelding, DuplicatesMergeIntoTheEarlierVertex)
{
    // Vertex 3 repeats 1 and vertex 4 repeats 0. With those two gone, vertex 5 moves up to slot 3,
    // so the old indices 3, 4, 5 become 1, 0, 3.
    auto positions = Positions({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {0, 0, 0}, {7, 8, 9}});
    dynamic_array<uint32_t> indices{3, 4, 5, 0, 1, 2, 5, 3, 4};
    dynamic_array<int32_t> remap;
    ASSERT_TRUE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 2, 1, 0, 3}));
    EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{1, 0, 3, 0, 1, 2, 3, 1, 0}));
    ASSERT_EQ(positions.size(), 4u);
    const Vector3f expected[] = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(positions[i].x, expected[i].x);
        EXPECT_EQ(positions[i].y, expected[i].y);
        EXPECT_EQ(positions[i].z, expected[i].z);
    }
}

// One comparison against the base record. The flag gives both the expected return value and the
// expected sizes.
struct AttributeCase
{
    const char* what;
    WeldVertexAttributes second;
    bool merges;
};

TEST(VertexWelding, AttributesDecideBetweenVerticesAtOnePosition)
{
    const WeldVertexAttributes base = Record(0.5f, 9u);
    WeldVertexAttributes farFloat = base;
    // Near 0.5 floats are about 6e-8 apart, so the step of 2e-6 survives rounding and lies clearly
    // beyond the tolerance.
    farFloat.values[1] += 2e-6f;
    WeldVertexAttributes nearFloat = base;
    nearFloat.values[3] = std::nextafter(base.values[3], 2.0f); // about 1.2e-7 apart
    WeldVertexAttributes nearSmall = Record(0.0f, 9u);
    WeldVertexAttributes oneBit = base;
    // Words are compared exactly, with no tolerance, so even a single bit keeps the vertices
    // apart.
    oneBit.words[3] ^= 0x80000000u;
    const AttributeCase cases[] = {
        {"identical", base, true},
        {"float within 1e-6", nearFloat, true},
        {"float 2e-6 apart", farFloat, false},
        {"one word bit", oneBit, false},
    };
    for (const AttributeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto positions = Positions({{1, 1, 1}, {1, 1, 1}});
        dynamic_array<WeldVertexAttributes> attributes{base, c.second};
        dynamic_array<uint32_t> indices{1, 0};
        dynamic_array<int32_t> remap;
        EXPECT_EQ(WeldVertices(positions, attributes, indices, remap), c.merges);
        EXPECT_EQ(ToVector(remap), c.merges ? (std::vector<int32_t>{0, 0}) : (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(positions.size(), c.merges ? 1u : 2u);
        EXPECT_EQ(attributes.size(), c.merges ? 1u : 2u);
    }
    // Floats 1e-6 apart at small magnitude merge as well.
    {
        WeldVertexAttributes shifted = nearSmall;
        // Just under 1e-6 away from 0, where a tolerance relative to the value would allow no
        // difference at all.
        shifted.values[0] = 1e-6f * 0.99f;
        auto positions = Positions({{2, 2, 2}, {2, 2, 2}});
        dynamic_array<WeldVertexAttributes> attributes{nearSmall, shifted};
        dynamic_array<uint32_t> indices{0, 1};
        dynamic_array<int32_t> remap;
        EXPECT_TRUE(WeldVertices(positions, attributes, indices, remap));
        EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 0}));
    }
}

TEST(VertexWelding, NaNNeverMerges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both members of each pair have the same bits and so the same hash. They still stay apart,
    // because NaN is not equal even to itself.
    auto positions = Positions({{nan, 0, 0}, {nan, 0, 0}, {0, nan, 1}, {0, nan, 1}});
    dynamic_array<uint32_t> indices{0, 1, 2, 3};
    dynamic_array<int32_t> remap;
    EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ(ToVector(remap), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(positions.size(), 4u);
}

TEST(VertexWelding, SignedZerosMergeWhenTheirBucketsAgree)
{
    // 0.0 and -0.0 compare equal but differ in the sign bit; the hash drops bit 31, so for every
    // coordinate the two land in one bucket and merge.
    const Vector3f cases[][2] = {
        {{0.0f, 3.0f, 5.0f}, {-0.0f, 3.0f, 5.0f}},
        {{1.0f, 0.0f, 5.0f}, {1.0f, -0.0f, 5.0f}},
        {{1.0f, 3.0f, 0.0f}, {1.0f, 3.0f, -0.0f}},
        {{0.0f, 0.0f, 0.0f}, {-0.0f, -0.0f, -0.0f}},
    };
    for (const auto& pair : cases)
    {
        // Confirms the premise first: vertices that hash to different buckets would not meet, and
        // the merge below would then fail for another reason.
        ASSERT_EQ(BucketOf(pair[0], 2), BucketOf(pair[1], 2));
        auto positions = Positions({pair[0], pair[1]});
        dynamic_array<uint32_t> indices{1, 0};
        dynamic_array<int32_t> remap;
        EXPECT_TRUE(WeldVertexPositions(positions, indices, remap));
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(Bits(positions[0].x), Bits(pair[0].x)); // the first occurrence is kept
        EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 0}));
    }
}

TEST(VertexWelding, EmptyMeshGivesFalse)
{
    dynamic_array<Vector3f> positions;
    dynamic_array<uint32_t> indices;
    // An empty mesh must also clear the old remap table, as there are no vertices left for it to
    // describe.
    dynamic_array<int32_t> remap{1, 2, 3};
    EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(VertexWelding, BadInputIsRefusedWithoutChanges)
{
    {
        SCOPED_TRACE("index out of range");
        // The first two positions are duplicates, so a weld had something to merge. Three
        // positions afterwards show that the indices are checked before anything is changed.
        auto positions = Positions({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
        // With three vertices the highest valid index is 2, so 3 is the first one out of range.
        dynamic_array<uint32_t> indices{0, 1, 3};
        dynamic_array<int32_t> remap;
        LogCapture capture;
        EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
        EXPECT_EQ(capture.Count("out of range"), 1u);
        EXPECT_EQ(positions.size(), 3u);
        EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 1, 3}));
        EXPECT_TRUE(remap.empty());
    }
    {
        SCOPED_TRACE("indices without vertices");
        dynamic_array<Vector3f> positions;
        // Without vertices no index can be valid, so this is an error, unlike the mesh that is
        // empty throughout.
        dynamic_array<uint32_t> indices{0};
        dynamic_array<int32_t> remap;
        LogCapture capture;
        EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
        EXPECT_EQ(capture.Count("out of range"), 1u);
    }
    {
        SCOPED_TRACE("attribute count");
        auto positions = Positions({{0, 0, 0}, {0, 0, 0}});
        // One record for two vertices. The counts have to match, since records and positions are
        // compared and compacted together.
        dynamic_array<WeldVertexAttributes> attributes{Record(0, 1)};
        dynamic_array<uint32_t> indices{0, 1};
        dynamic_array<int32_t> remap;
        LogCapture capture;
        EXPECT_FALSE(WeldVertices(positions, attributes, indices, remap));
        EXPECT_EQ(capture.Count("attribute records"), 1u);
        EXPECT_EQ(positions.size(), 2u);
        EXPECT_EQ(ToVector(indices), (std::vector<uint32_t>{0, 1}));
    }
}
