/*
 * Checks the skinning kernels, matrix products, position transforms and sprite kernels against
 * scalar references and hand-worked results. A skinning case looks up a kernel and a generic
 * routine by bone count and channel set, runs both on the same matrices, influences and vertices,
 * and compares their output with the reference. Buffers passed to the vertex routines are sized to
 * exactly the records in use, so an access beyond them lands outside the block. Transformed floats
 * are mostly compared within a tolerance, while bytes that are merely carried over must match
 * exactly.
 */
#include "Runtime/Graphics/Mesh/SkinningKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/SkinGeneric.h"
#include "Runtime/Graphics/Mesh/Tests/SkinningTestSupport.h"

namespace
{
using namespace skintest;

// The pair that selects an entry in both the kernel lookup and the generic routine lookup.
struct KernelCase
{
    int bones;
    SkinChannels channels;
};

// The full grid of supported pairs: one, two or four bones with each of three channel sets. A
// kernel for a new pair is not exercised by the comparison test until it gets a row here.
const KernelCase kKernelCases[] = {
    {1, SkinChannels::kPosition},
    {1, SkinChannels::kPositionNormal},
    {1, SkinChannels::kPositionNormalTangent},
    {2, SkinChannels::kPosition},
    {2, SkinChannels::kPositionNormal},
    {2, SkinChannels::kPositionNormalTangent},
    {4, SkinChannels::kPosition},
    {4, SkinChannels::kPositionNormal},
    {4, SkinChannels::kPositionNormalTangent},
};

// Builds the trace text. The channel set is printed as its number, and the vertex count is
// included because a kernel may fail at one length and pass at another.
std::string CaseName(const KernelCase& c, size_t vertices)
{
    return std::to_string(c.bones) + " bones, channels " + std::to_string(int(c.channels)) + ", " +
           std::to_string(vertices) + " vertices";
}

// Every kernel against the scalar reference and the generic routine, over exact-size arrays: a
// kernel that reads or writes past the last record fails under the sanitizer, one that stops a
// vertex early or skips the last vertex fails the comparison (the destinations start filled with a
// pattern).
TEST(SkinningKernelsTest, EveryKernelMatchesTheReferenceAndTheGenericRoutine)
{
    // Passed both as the number of matrices and as the bone limit for the random influences; the
    // two must agree, or an influence could name a matrix that is not there.
    constexpr int kBones = 9;
    for (const KernelCase& c : kKernelCases)
        for (size_t vertices : {size_t(1), size_t(2), size_t(3), size_t(17)})
        {
            SCOPED_TRACE(CaseName(c, vertices));
            // The seed depends on the case alone, so adding or removing other rows does not change
            // the data a given case sees.
            Random random(uint32_t(c.bones * 31 + int(c.channels) * 7 + int(vertices)));
            const std::vector<Matrix4x4f> matrices = RandomMatrices(random, kBones);
            // The packed size of a record: 12 bytes for a position, 24 with a normal, 40 with a
            // tangent. The kernels take no stride, so the source must be laid out without gaps.
            const uint32_t stride = SkinVertexSize(c.channels);
            ExactBytes influences = RandomInfluences(random, c.bones, vertices, kBones);
            ExactBytes source = RandomVertices(random, vertices, stride);
            ExactBytes kernelOut(stride * vertices);
            ExactBytes referenceOut(stride * vertices);
            ExactBytes genericOut(stride * vertices);

            // The kernel finds its end from a pointer past the last source record, not from a
            // count.
            GetSkinKernel(c.bones, c.channels)(matrices.data(), source.get(), source.end(), influences.get(),
                                               kernelOut.get());
            SkinVerticesReference(c.bones, c.channels, matrices.data(), source.get(), source.end(),
                                  influences.get(), referenceOut.get());
            // The argument order differs from the kernel's: the output comes before the
            // influences, and a count and stride replace the end pointer.
            GetSkinGenericRoutine(c.bones, c.channels)(matrices.data(), source.get(), genericOut.get(),
                                                       influences.get(), uint32_t(vertices), stride);
            // Both results are held against the reference, not against each other, so a failure
            // shows which of the two is off.
            EXPECT_TRUE(FloatsNear(kernelOut.get(), referenceOut.get(), kernelOut.size));
            EXPECT_TRUE(FloatsNear(genericOut.get(), referenceOut.get(), genericOut.size));
            if (c.channels == SkinChannels::kPositionNormalTangent)
            {
                // Offset 36 is the fourth tangent float, after 12 bytes each of position, normal
                // and tangent xyz. It is a sign that skinning must copy, not transform, so its
                // four bytes are compared exactly.
                for (size_t v = 0; v < vertices; ++v)
                    EXPECT_EQ(
                        0, std::memcmp(kernelOut.get() + v * stride + 36, source.get() + v * stride + 36, 4))
                        << "tangent w of vertex " << v;
            }
        }
}

TEST(SkinningKernelsTest, TheTableHoldsNoKernelForOtherBoneCounts)
{
    // Counts between, above and below the supported ones must give null, including 0 and -1, which
    // must not be used to index a table.
    for (int bones : {0, 3, 5, 8, -1})
    {
        EXPECT_EQ(GetSkinKernel(bones, SkinChannels::kPosition), nullptr) << bones;
        EXPECT_EQ(GetSkinGenericRoutine(bones, SkinChannels::kPosition), nullptr) << bones;
    }
    // Fixes two entries by address. The comparison test would not notice an entry replaced by
    // another routine that gives the same results.
    EXPECT_EQ(GetSkinKernel(4, SkinChannels::kPositionNormal), &SkinPositionNormal4);
    EXPECT_EQ(GetSkinKernel(2, SkinChannels::kPositionNormalTangent), &SkinPositionNormalTangent2);
}

// Hand-worked vertices, each through the kernel, the reference and the generic routine.
struct WorkedCase
{
    // Shown in the failure trace.
    const char* name;
    int bones;
    SkinChannels channels;
    std::vector<Matrix4x4f> matrices;
    // Raw bytes, because the record type depends on the bone count: an int32_t index for one bone,
    // BoneWeights2 for two, BoneWeights4 for four.
    std::vector<uint8_t> influence;
    // One packed vertex: position, then normal, then tangent with its w, as far as the channel set
    // reaches. Its length must equal the packed vertex size.
    std::vector<float> vertex;
    std::vector<float> expected;
};

// Copies the object representation, so T must be a trivially copyable type such as an integer or a
// weight record.
template <class T>
std::vector<uint8_t> Bytes(const T& value)
{
    std::vector<uint8_t> out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

// A uniform scale changes the length of normals and tangents by the same factor, which makes
// missing or added normalization visible.
Matrix4x4f Scale(float s)
{
    Matrix4x4f m;
    Matrix4x4fSetScale(m, Vector3f(s, s, s));
    return m;
}

std::vector<WorkedCase> WorkedCases()
{
    std::vector<WorkedCase> cases;
    // The origin goes to (1, 0, 0) under the first bone and to (0, 1, 0) under the second, so the
    // blend is 0.25 and 0.75 of these and shows the two weights directly.
    BoneWeights2 quarter;
    quarter.weight[0] = 0.25f;
    quarter.weight[1] = 0.75f;
    quarter.boneIndex[0] = 0;
    quarter.boneIndex[1] = 1;
    cases.push_back({"two bones 0.25 and 0.75 blend two translations",
                     2,
                     SkinChannels::kPosition,
                     {Translation(1, 0, 0), Translation(0, 1, 0)},
                     Bytes(quarter),
                     {0, 0, 0},
                     {0.25f, 0.75f, 0}});
    // Weights are used as given and not rescaled to sum to 1: with identity matrices, 0.25 + 0.25
    // gives half of (2, 4, -6), that is (1, 2, -3).
    BoneWeights4 partial;
    partial.weight[0] = 0.25f;
    partial.weight[1] = 0.25f;
    partial.weight[2] = 0.0f;
    partial.weight[3] = 0.0f;
    partial.boneIndex[0] = 0;
    partial.boneIndex[1] = 1;
    cases.push_back({"four weights summing to 0.5 halve the point",
                     4,
                     SkinChannels::kPosition,
                     {Translation(0, 0, 0), Translation(0, 0, 0)},
                     Bytes(partial),
                     {2, 4, -6},
                     {1, 2, -3}});
    const int32_t bone0 = 0;
    // Position, normal and tangent xyz are all multiplied by 3, while the last float stays -1. If
    // w were scaled as well it would come out as -3.
    cases.push_back({"a tangent's w of -1 passes",
                     1,
                     SkinChannels::kPositionNormalTangent,
                     {Scale(3)},
                     Bytes(bone0),
                     {1, 1, 1, 0, 1, 0, 1, 0, 0, -1},
                     {3, 3, 3, 0, 3, 0, 3, 0, 0, -1}});
    // The normal (0, 0.6, 0.8) has length 1 and comes out as (0, 1.2, 1.6), so the routines leave
    // normalizing to whoever uses the result.
    cases.push_back({"a normal skinned with scale 2 gets length 2",
                     1,
                     SkinChannels::kPositionNormal,
                     {Scale(2)},
                     Bytes(bone0),
                     {0, 0, 0, 0.6f, 0.8f, 0},
                     {0, 0, 0, 1.2f, 1.6f, 0}});
    const int32_t bone1 = 1;
    // Bone 0 is a decoy: if the index were ignored, the position would be (5, 5, 5) and not (2, 3,
    // 4). The translation must reach the position and leave the normal alone.
    cases.push_back({"one bone translating by (1, 2, 3) keeps the normal",
                     1,
                     SkinChannels::kPositionNormal,
                     {Scale(5), Translation(1, 2, 3)},
                     Bytes(bone1),
                     {1, 1, 1, 0, 0, 1},
                     {2, 3, 4, 0, 0, 1}});
    return cases;
}

TEST(SkinningKernelsTest, WorkedVerticesComeOutAsComputedByHand)
{
    for (const WorkedCase& c : WorkedCases())
    {
        SCOPED_TRACE(c.name);
        const uint32_t stride = SkinVertexSize(c.channels);
        // Guards the copies and comparisons below, which take stride bytes from the case's float
        // lists and would read past a list that is too short.
        ASSERT_EQ(c.vertex.size() * 4, stride);
        ExactBytes source(stride);
        std::memcpy(source.get(), c.vertex.data(), stride);
        ExactBytes influence(c.influence.size());
        std::memcpy(influence.get(), c.influence.data(), c.influence.size());
        for (int route = 0; route < 3; ++route)
        {
            // A fresh block per route, so that a route which writes nothing cannot pass on the
            // result of the one before.
            ExactBytes out(stride);
            if (route == 0)
                GetSkinKernel(c.bones, c.channels)(c.matrices.data(), source.get(), source.end(),
                                                   influence.get(), out.get());
            else if (route == 1)
                SkinVerticesReference(c.bones, c.channels, c.matrices.data(), source.get(), source.end(),
                                      influence.get(), out.get());
            else
                GetSkinGenericRoutine(c.bones, c.channels)(c.matrices.data(), source.get(), out.get(),
                                                           influence.get(), 1, stride);
            EXPECT_TRUE(FloatsNear(out.get(), reinterpret_cast<const uint8_t*>(c.expected.data()), stride))
                << "route " << route;
        }
    }
}

// The generic routines skin records wider than the channels and copy the rest of each record.
TEST(SkinningKernelsTest, GenericRoutinesKeepTheBytesPastTheSkinnedChannels)
{
    // 12 bytes of position plus 16 of tangent. The generic routine takes its stride as an
    // argument, so it can step over a tail that the packed kernels have no way to express.
    constexpr uint32_t kStride = 28; // position, then a tangent the position routine must not touch
    Random random(5);
    const std::vector<Matrix4x4f> matrices = RandomMatrices(random, 3);
    for (int bones : {1, 2, 4})
        for (size_t vertices : {size_t(1), size_t(4)})
        {
            SCOPED_TRACE(std::to_string(bones) + " bones, " + std::to_string(vertices) + " vertices");
            ExactBytes influences = RandomInfluences(random, bones, vertices, 3);
            ExactBytes source = RandomVertices(random, vertices, kStride);
            ExactBytes out(kStride * vertices);
            GetSkinGenericRoutine(bones, SkinChannels::kPosition)(
                matrices.data(), source.get(), out.get(), influences.get(), uint32_t(vertices), kStride);
            for (size_t v = 0; v < vertices; ++v)
            {
                // The reference expects packed positions, so each vertex is cut out of its 28-byte
                // record and skinned alone.
                ExactBytes packed(12);
                ExactBytes expected(12);
                std::memcpy(packed.get(), source.get() + v * kStride, 12);
                // One int32_t for one bone; two weights and two indices for two bones; four of
                // each for four. With two bones, the influence of vertex 2 therefore starts at
                // byte 32.
                const size_t influenceSize = bones == 1 ? 4u : bones == 2 ? 16u : 32u;
                SkinVerticesReference(bones, SkinChannels::kPosition, matrices.data(), packed.get(),
                                      packed.end(), influences.get() + v * influenceSize, expected.get());
                EXPECT_TRUE(FloatsNear(out.get() + v * kStride, expected.get(), 12)) << "vertex " << v;
                // The 16 bytes after the position must arrive unchanged, bit for bit.
                EXPECT_EQ(0, std::memcmp(out.get() + v * kStride + 12, source.get() + v * kStride + 12, 16))
                    << "vertex " << v;
            }
        }
}

TEST(SkinningKernelsTest, MatrixProductsMatchTheScalarDefinition)
{
    Random random(11);
    std::vector<Matrix4x4f> m = RandomMatrices(random, 7);
    // With a nonzero value in row 3, a product that takes this row to be 0, 0, 0, 1 gives wrong
    // sums, which plain bone matrices would not reveal.
    for (Matrix4x4f& matrix : m)
        matrix.m_Data[3] = random.Range(-1, 1); // a full row 3 too
    Matrix4x4f copy;
    Matrix4x4Copy(&m[0], &copy);
    EXPECT_EQ(0, std::memcmp(&copy, &m[0], sizeof(copy)));

    Matrix4x4f product;
    MultiplyMatrices4x4(&m[0], &m[1], &product);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            // Row r of the left matrix times column c of the right one. Exchanging the operands
            // changes the result, so this also fixes the argument order.
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[0].Get(r, k) * m[1].Get(k, c);
            // The tolerance grows with the value but not below 1e-5: a sum of 200 may differ by
            // 0.002, one of 0.01 still by 1e-5.
            EXPECT_NEAR(product.Get(r, c), sum, 1e-5f * std::fmax(1.0f, std::fabs(sum))) << r << "," << c;
        }

    const Matrix4x4f a[3] = {m[1], m[2], m[3]};
    const Matrix4x4f b[3] = {m[4], m[5], m[6]};
    Matrix4x4f out[3];
    // Each output is base * (a[i] * b[i]), with one base for the whole array.
    MultiplyMatrixArrayWithBase(&m[0], a, b, out, 3);
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f t;
        Matrix4x4f expected;
        Matrix4x4fMultiply(a[i], b[i], t);
        Matrix4x4fMultiply(m[0], t, expected);
        // Two products in a row round more than one, hence the wider tolerance.
        EXPECT_TRUE(FloatsNear(reinterpret_cast<const uint8_t*>(&out[i]),
                               reinterpret_cast<const uint8_t*>(&expected), sizeof(Matrix4x4f), 1e-4f))
            << "entry " << i;
    }
}

TEST(SkinningKernelsTest, EveryPositionTransformMatchesTheReference)
{
    Random random(21);
    const Matrix4x4f matrix = RandomMatrices(random, 1)[0];
    // Variant k writes a 12-byte position followed by k copied 4-byte words. It runs once with a
    // source stride that just holds these and once with 40, which has room for k up to 7.
    for (int k = 0; k < kTransformPositionsVariantCount; ++k)
        for (uint32_t stride : {uint32_t(12 + 4 * k), 40u})
            for (size_t vertices : {size_t(1), size_t(2), size_t(9)})
            {
                SCOPED_TRACE("k " + std::to_string(k) + ", stride " + std::to_string(stride) + ", " +
                             std::to_string(vertices) + " vertices");
                ExactBytes source = RandomVertices(random, vertices, stride);
                // The copy source is the same records shifted by 12: words right after the position.
                const uint8_t* copySource = source.get() + 12;
                // The output is packed whatever the source stride: with k = 2, a vertex read from
                // a 40-byte record takes 20 bytes here.
                const size_t outSize = (12 + 4 * size_t(k)) * vertices;
                ExactBytes out(outSize);
                ExactBytes expected(outSize);
                kTransformPositions[k](source.get(), source.end(), copySource, &matrix, out.get(), stride);
                TransformPositionsReference(k, source.get(), source.end(), copySource, &matrix,
                                            expected.get(), stride);
                EXPECT_TRUE(FloatsNear(out.get(), expected.get(), outSize));
                for (size_t v = 0; v < vertices; ++v)
                {
                    const uint8_t* at = out.get() + v * (12 + 4 * size_t(k));
                    // A second opinion from the matrix class itself, in case the kernel and the
                    // reference share a mistake. It checks x alone; y and z rest on the comparison
                    // above.
                    const Vector3f expectedPosition =
                        matrix.MultiplyPoint3(*reinterpret_cast<const Vector3f*>(source.get() + v * stride));
                    EXPECT_TRUE(
                        NearlyEqual(reinterpret_cast<const float*>(at)[0], expectedPosition.x, 1e-4f));
                    // The copied words may hold any data, not just floats, so they must match
                    // exactly. For k = 0 the length is zero and nothing is compared.
                    EXPECT_EQ(0, std::memcmp(at + 12, copySource + v * stride, 4 * size_t(k)))
                        << "vertex " << v;
                }
            }
}

TEST(SkinningKernelsTest, EverySpriteKernelMatchesTheReference)
{
    const struct
    {
        // Tells the reference and the size function which output layout the kernel beside it
        // writes; a row with the wrong pairing would compare different layouts.
        SpriteVertexChannels channels;
        TransformSpriteFunc kernel;
    } kernels[] = {
        {SpriteVertexChannels::kPlain, TransformSpriteVertices},
        {SpriteVertexChannels::kNormal, TransformSpriteVerticesNormal},
        {SpriteVertexChannels::kNormalTangent, TransformSpriteVerticesNormalTangent},
    };
    Random random(31);
    const Matrix4x4f matrix = RandomMatrices(random, 1)[0];
    for (const auto& entry : kernels)
        for (size_t vertices : {size_t(1), size_t(3)})
        {
            SCOPED_TRACE(std::to_string(int(entry.channels)) + ", " + std::to_string(vertices) + " vertices");
            ExactBytes source = RandomVertices(random, vertices, kSpriteSourceVertexSize);
            const size_t outSize = SpriteVertexSize(entry.channels) * vertices;
            ExactBytes out(outSize);
            ExactBytes expected(outSize);
            // The colour is an argument shared by the whole call; the source record holds just a
            // position and UV.
            entry.kernel(source.get(), source.end(), &matrix, out.get(), 0x11223344u);
            TransformSpriteVerticesReference(entry.channels, source.get(), source.end(), &matrix,
                                             expected.get(), 0x11223344u);
            EXPECT_TRUE(FloatsNear(out.get(), expected.get(), outSize));
            // Colour and UV bytes are exact.
            for (size_t v = 0; v < vertices; ++v)
            {
                // Colour and UV are the last 12 bytes in every layout, so the offset is counted
                // back from the end of the record. For the 52-byte layout, vertex 0 has its colour
                // at byte 40.
                const uint8_t* at = out.get() + (v + 1) * SpriteVertexSize(entry.channels) - 12;
                const uint32_t color = 0x11223344u;
                EXPECT_EQ(0, std::memcmp(at, &color, 4));
                EXPECT_EQ(0, std::memcmp(at + 4, source.get() + v * kSpriteSourceVertexSize + 12, 8));
            }
        }
}

TEST(SkinningKernelsTest, ASpriteVertexThroughTheIdentityGetsTheFixedNormalAndTangent)
{
    // The identity keeps the arithmetic exact, so the floats below can be compared without a
    // tolerance.
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    const float vertex[5] = {1, 2, 3, 0.5f, 0.25f};
    ExactBytes source(20);
    std::memcpy(source.get(), vertex, 20);
    // 12 bytes of position, 12 of normal, 16 of tangent, 4 of colour and 8 of UV.
    ExactBytes out(52);
    TransformSpriteVerticesNormalTangent(source.get(), source.end(), &identity, out.get(), 0xFF00FF00u);
    float values[13];
    std::memcpy(values, out.get(), 52);
    // Position, normal and tangent in output order. The normal (0, 0, -1) and the tangent (1, 0,
    // 0, -1) do not come from the source, which has neither.
    const float expected[10] = {1, 2, 3, 0, 0, -1, 1, 0, 0, -1};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(values[k], expected[k]) << k;
    // Slot 10 of the floats is the colour's bit pattern, so it is read again as an integer and the
    // loop above stops before it.
    uint32_t color;
    std::memcpy(&color, out.get() + 40, 4);
    EXPECT_EQ(color, 0xFF00FF00u);
    EXPECT_EQ(values[11], 0.5f);
    EXPECT_EQ(values[12], 0.25f);
}

TEST(SkinningKernelsTest, AStride40TransformWithTwoWordsWrites20BytesPerVertex)
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    Random random(3);
    ExactBytes source = RandomVertices(random, 3, 40);
    // Exactly 60 bytes: a variant that wrote more per vertex would run past the block.
    ExactBytes out(60);
    // The copy source starts at byte 16, not 12, which shows that it is independent of the
    // position: bytes 12 to 15 of each record are skipped, and both pointers advance by the same
    // stride of 40.
    kTransformPositions[2](source.get(), source.end(), source.get() + 16, &identity, out.get(), 40);
    for (size_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(0, std::memcmp(out.get() + v * 20, source.get() + v * 40, 12)) << v;
        EXPECT_EQ(0, std::memcmp(out.get() + v * 20 + 12, source.get() + v * 40 + 16, 8)) << v;
    }
}
} // namespace
