// Vertices baked into world space for batching: every flag combination through the kernel it picks,
// against a plain per-vertex reference written from the documented layout.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/LogCapture.h"

namespace
{
// One word of expected output: a float to compare within rounding, or a word to match exactly.
struct Word
{
    // Raw bits in both cases, so a float expectation has to pass through AsFloat before it is
    // compared or printed.
    uint32_t bits;
    // True demands equal bits; false lets Check accept a difference of 1e-4 times the larger of 1
    // and the expected magnitude.
    bool exact;
};

// Copies the bit pattern with memcpy, which avoids reading a float through an integer pointer, and
// marks the word for a comparison within rounding.
Word F(float v)
{
    Word w;
    std::memcpy(&w.bits, &v, 4);
    w.exact = false;
    return w;
}
Word W(uint32_t bits)
{
    return Word{bits, true};
}
float AsFloat(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Column-major: the first three columns have lengths 1, 2 and 3, the translation (5, -2, 7) sits
// in elements 12 to 14, and the determinant is 6. The point (1, 0, 0) therefore lands at (5.8,
// -1.4, 7).
Matrix4x4f TestMatrix()
{
    // Rotation, non-uniform scale and translation, so the inverse transpose differs from the 3x3.
    const float data[16] = {0.8f, 0.6f, 0.0f, 0.0f, -1.2f, 1.6f,  0.0f, 0.0f,
                            0.0f, 0.0f, 3.0f, 0.0f, 5.0f,  -2.0f, 7.0f, 1.0f};
    Matrix4x4f m;
    std::memcpy(m.m_Data, data, sizeof(data));
    return m;
}

// The upper 3x3 (column-major) and its inverse transpose, written out by cofactors.
void NormalMatrix(const Matrix4x4f& m, bool inverseTranspose, float n[9])
{
    // Leaves out the bottom row (elements 3, 7 and 11) and the translation, because directions
    // must not move with the pivot.
    const float a[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    if (!inverseTranspose)
    {
        std::memcpy(n, a, sizeof(a));
        return;
    }
    // a(r, c) = a[r + 3c]; inverse transpose = cofactor matrix / determinant.
    auto at = [&](int r, int c) { return a[r + 3 * c]; };
    float cof[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Taking the next two rows and columns cyclically builds the cofactor's sign in, so no
            // separate checkerboard of signs is needed. For r = 0, c = 1 it gives a(1,2)a(2,0) -
            // a(1,0)a(2,2), which is already the negated minor.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r + 3 * c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    // Expansion along the first row; cof[0], cof[3] and cof[6] are its three cofactors. For the
    // test matrix this is 0.8 * 4.8 + 1.2 * 1.8 = 6. The matrix must be invertible, as the
    // division below has no check for zero.
    const float det = at(0, 0) * cof[0] + at(0, 1) * cof[3] + at(0, 2) * cof[6];
    for (int i = 0; i < 9; ++i)
        n[i] = cof[i] / det;
}

// Appends the words of a vertex in output order: position, normal or constant normal, tangent,
// constant tangent, colour, extra words, two padding words. The order of the blocks below is the
// layout under test, and the size of the result also gives the expected byte count.
std::vector<Word> Reference(const Matrix4x4f& matrix, uint32_t count, const uint8_t* source, uint32_t stride,
                            const uint8_t* extra, uint32_t extraStride, uint32_t extraSize, uint32_t flags,
                            uint32_t color)
{
    Matrix4x4f m = matrix;
    // Negating column 0 equals negating x of a source position before the transform, so the
    // translation stays put. It has to come before NormalMatrix, since normals and the constant
    // tangent are taken from the mirrored matrix as well.
    if (flags & kTransformMirrorX)
        for (int r = 0; r < 4; ++r)
            m.Get(r, 0) = -m.Get(r, 0);
    if (flags & kTransformMirrorY)
        for (int r = 0; r < 4; ++r)
            m.Get(r, 1) = -m.Get(r, 1);
    float n[9];
    NormalMatrix(m, (flags & kTransformInverseTranspose) != 0, n);
    const float sign = (flags & kTransformNegate) ? -1.0f : 1.0f;
    std::vector<Word> out;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* v = source + size_t(i) * stride;
        float p[10];
        std::memcpy(p, v, 12);
        for (int r = 0; r < 3; ++r)
            out.push_back(F(m.Get(r, 0) * p[0] + m.Get(r, 1) * p[1] + m.Get(r, 2) * p[2] + m.Get(r, 3)));
        // The tangent follows the position directly at byte 12, unless a normal lies between them.
        // That holds both for a normal that is transformed and for one that is stepped over, and
        // moves the tangent to byte 24.
        size_t tangentAt = 12;
        if (flags & (kTransformNormal | kTransformSkipNormal))
            tangentAt = 24;
        // A stored normal wins over the constant one when both flags are set. The result is not
        // normalized, so the scale of the matrix remains in it.
        if (flags & kTransformNormal)
        {
            std::memcpy(p, v + 12, 12);
            for (int r = 0; r < 3; ++r)
                out.push_back(F(n[r] * p[0] + n[r + 3] * p[1] + n[r + 6] * p[2]));
        }
        else if (flags & kTransformConstantNormal)
            for (int r = 0; r < 3; ++r)
                out.push_back(F(sign * n[r + 6]));
        // The tangent's xyz goes through the same matrix as the normal, the inverse transpose
        // included when that flag is set, while w is copied unchanged.
        if (flags & kTransformTangent)
        {
            std::memcpy(p, v + tangentAt, 16);
            for (int r = 0; r < 3; ++r)
                out.push_back(F(n[r] * p[0] + n[r + 3] * p[1] + n[r + 6] * p[2]));
            out.push_back(F(p[3]));
        }
        // Uses the first column of the mirrored matrix itself, not of the normal matrix, and puts
        // the sign chosen by kTransformNegate into w.
        if (flags & kTransformConstantTangent)
        {
            for (int r = 0; r < 3; ++r)
                out.push_back(F(m.Get(r, 0)));
            out.push_back(F(sign));
        }
        if (flags & kTransformColor)
            out.push_back(W(color));
        // Whole words are copied and a remainder is dropped: an extraSize of 10 or 11 gives two
        // words. A null pointer gives none, whatever extraSize says.
        if (extra != nullptr)
            for (uint32_t k = 0; k < extraSize / 4; ++k)
            {
                uint32_t word;
                std::memcpy(&word, extra + size_t(i) * extraStride + 4 * k, 4);
                out.push_back(W(word));
            }
        if (flags & kTransformPadding)
        {
            out.push_back(W(0));
            out.push_back(W(0));
        }
    }
    return out;
}

// Vertices of `stride` bytes whose floats count up from a seed (positions, normals, tangents) and
// whose remaining words are recognisable patterns.
std::vector<uint8_t> Vertices(uint32_t count, uint32_t stride, float seed)
{
    // The 16 spare bytes keep a 16-byte load at the last position inside the allocation, even with
    // a stride of 12.
    std::vector<uint8_t> bytes(size_t(count) * stride + 16);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        // With seed 1 the words begin 1, -1.63, -4.26. The term with % 5 makes the values fall and
        // rise again, so neighbouring components differ clearly and both signs occur.
        const float v = seed + 0.37f * float(i / 4) - 3.0f * float((i / 4) % 5);
        std::memcpy(&bytes[i], &v, 4);
    }
    return bytes;
}

struct TransformRun
{
    std::vector<Word> expected;
    std::vector<uint8_t> written;
    uint32_t returned = 0;
};

// Feeds identical input to Reference and TransformVertices and returns both results unjudged;
// Check does the comparison.
TransformRun RunCase(uint32_t count, uint32_t stride, int extraMode, uint32_t extraStride, uint32_t extraSize,
                     uint32_t flags)
{
    const Matrix4x4f m = TestMatrix();
    const std::vector<uint8_t> source = Vertices(count, stride, 1.0f);
    // Filled with a byte pattern instead of floats, since extra data has to arrive bit for bit. A
    // stride of 0 still leaves 16 bytes, so data() points at real storage.
    std::vector<uint8_t> separate(size_t(count) * extraStride + 16);
    for (size_t i = 0; i < separate.size(); ++i)
        separate[i] = uint8_t(0x40 + i * 7);
    // extraMode: 0 none, 1 behind the position in the same stream, 2 a stream of its own.
    const uint8_t* extra = extraMode == 0 ? nullptr : extraMode == 1 ? source.data() + 12 : separate.data();
    // Interleaved extra data advances with the vertex, so the 0 in the case table is replaced by
    // the vertex stride before either implementation sees it.
    if (extraMode == 1)
        extraStride = stride;
    const uint32_t color = 0xA1B2C3D4u;
    TransformRun run;
    run.expected = Reference(m, count, source.data(), stride, extra, extraStride, extraSize, flags, color);
    const size_t bytes = run.expected.size() * 4;
    // The 32 bytes of 0xEE behind the expected output serve as a guard that Check inspects for
    // writes past the last vertex.
    run.written.assign(bytes + 32, 0xEE);
    run.returned = TransformVertices(reinterpret_cast<float*>(run.written.data()), m, count, source.data(),
                                     stride, extra, extraStride, extraSize, flags, color);
    return run;
}

// Returns an empty string on success and otherwise describes the first mismatch, so that EXPECT_EQ
// against "" prints the reason. The byte count is compared first because the word loop relies on
// it.
std::string Check(const TransformRun& run)
{
    const size_t bytes = run.expected.size() * 4;
    if (run.returned != bytes)
        return "returned " + std::to_string(run.returned) + " bytes, expected " + std::to_string(bytes);
    for (size_t i = 0; i < run.expected.size(); ++i)
    {
        uint32_t got;
        std::memcpy(&got, &run.written[i * 4], 4);
        const Word& w = run.expected[i];
        // The tolerance grows with the value but not below 1e-4: an expected 20 allows 0.002, an
        // expected 0.5 allows 0.0001. A NaN result makes the comparison false and so counts as a
        // mismatch.
        const bool same = w.exact ? got == w.bits
                                  : std::fabs(AsFloat(got) - AsFloat(w.bits)) <=
                                        1e-4f * std::max(1.0f, std::fabs(AsFloat(w.bits)));
        if (!same)
            return "word " + std::to_string(i) + ": got " + std::to_string(AsFloat(got)) + " expected " +
                   std::to_string(AsFloat(w.bits));
    }
    for (size_t i = bytes; i < run.written.size(); ++i)
        if (run.written[i] != 0xEE)
            return "byte " + std::to_string(i) + " past the last vertex was written";
    return "";
}
} // namespace

TEST(TransformVertices, EveryLayoutMatchesTheReference)
{
    struct Case
    {
        const char* name;
        uint32_t stride;
        int extraMode;
        uint32_t extraStride, extraSize, flags;
        TransformVerticesPath path;
    };
    constexpr uint32_t kSprite = kTransformNegate | kTransformColor;
    // The rows probe the borders between the paths. Five interleaved extra words still take the
    // position kernel, and a sixth does not. The sprite kernel needs negate, colour and
    // interleaved extra data, tolerates mirroring, and takes a constant tangent when a constant
    // normal comes with it.
    const Case cases[] = {
        {"positions only", 12, 0, 0, 0, 0, TransformVerticesPath::kPositionKernel},
        {"positions and 1 word", 16, 1, 0, 4, 0, TransformVerticesPath::kPositionKernel},
        {"positions and 5 words", 32, 1, 0, 20, 0, TransformVerticesPath::kPositionKernel},
        {"6 words go portable", 36, 1, 0, 24, 0, TransformVerticesPath::kPortable},
        {"extra of its own stride", 12, 2, 8, 8, 0, TransformVerticesPath::kPortable},
        {"normal", 24, 0, 0, 0, kTransformNormal, TransformVerticesPath::kPortable},
        {"normal, inverse transpose", 24, 0, 0, 0, kTransformNormal | kTransformInverseTranspose,
         TransformVerticesPath::kPortable},
        {"tangent", 28, 0, 0, 0, kTransformTangent, TransformVerticesPath::kPortable},
        {"tangent behind a skipped normal", 40, 0, 0, 0, kTransformTangent | kTransformSkipNormal,
         TransformVerticesPath::kPortable},
        {"normal and tangent and uv", 48, 2, 8, 8,
         kTransformNormal | kTransformTangent | kTransformInverseTranspose, TransformVerticesPath::kPortable},
        {"normal with every output", 24, 2, 12, 12,
         kTransformNormal | kTransformColor | kTransformPadding | kTransformConstantTangent,
         TransformVerticesPath::kPortable},
        {"constants, positive", 12, 0, 0, 0,
         kTransformConstantNormal | kTransformConstantTangent | kTransformColor,
         TransformVerticesPath::kPortable},
        {"constant normal, inverse transpose", 12, 0, 0, 0,
         kTransformConstantNormal | kTransformInverseTranspose | kTransformNegate,
         TransformVerticesPath::kPortable},
        {"tangent and padding", 28, 0, 0, 0, kTransformTangent | kTransformPadding,
         TransformVerticesPath::kPortable},
        {"sprite", 20, 1, 0, 8, kSprite, TransformVerticesPath::kSpriteKernel},
        {"sprite, normal", 20, 1, 0, 8, kSprite | kTransformConstantNormal,
         TransformVerticesPath::kSpriteKernel},
        {"sprite, normal and tangent", 20, 1, 0, 11,
         kSprite | kTransformConstantNormal | kTransformConstantTangent,
         TransformVerticesPath::kSpriteKernel},
        {"sprite mirrored", 20, 1, 0, 8, kSprite | kTransformMirrorX | kTransformMirrorY,
         TransformVerticesPath::kSpriteKernel},
        {"sprite, tangent without normal", 20, 1, 0, 8, kSprite | kTransformConstantTangent,
         TransformVerticesPath::kPortable},
        {"sprite layout with padding", 20, 1, 0, 8, kSprite | kTransformPadding,
         TransformVerticesPath::kPortable},
        {"sprite layout, uv in another stream", 20, 2, 8, 8, kSprite, TransformVerticesPath::kPortable},
        {"sprite layout without uv", 20, 0, 0, 8, kSprite, TransformVerticesPath::kPortable},
        {"sprite layout, positive sign", 20, 1, 0, 8, kTransformColor | kTransformConstantNormal,
         TransformVerticesPath::kPortable},
        {"mirrored positions", 12, 0, 0, 0, kTransformMirrorX, TransformVerticesPath::kPortable},
        {"odd extra size", 24, 2, 12, 10, kTransformColor, TransformVerticesPath::kPortable},
    };
    for (const Case& c : cases)
    {
        // The address of the extra data takes part in the choice: probe + 12 sits right behind a
        // position, while probe + 1000 lies far beyond the largest stride in the table, 48.
        static const uint8_t probe[2048] = {};
        const uint8_t* extra = c.extraMode == 0 ? nullptr : c.extraMode == 1 ? probe + 12 : probe + 1000;
        EXPECT_EQ(ChooseTransformVerticesPath(c.stride, probe, extra,
                                              c.extraMode == 1 ? c.stride : c.extraStride, c.extraSize,
                                              c.flags),
                  c.path)
            << c.name;
        // One vertex, a pair and an odd seven also cover what is left over when a loop handles
        // several vertices at a time.
        for (uint32_t count : {1u, 2u, 7u})
        {
            const TransformRun run =
                RunCase(count, c.stride, c.extraMode, c.extraStride, c.extraSize, c.flags);
            EXPECT_EQ(Check(run), "") << c.name << ", " << count << " vertices";
        }
    }
}

// A count of zero must return 0 and leave the output bytes alone under three different flag sets.
TEST(TransformVertices, NoVerticesWriteNothing)
{
    const Matrix4x4f m = TestMatrix();
    const std::vector<uint8_t> source = Vertices(1, 20, 1.0f);
    std::vector<uint8_t> out(64, 0xEE);
    for (uint32_t flags : {0u, uint32_t(kTransformNegate | kTransformColor), uint32_t(kTransformNormal)})
    {
        EXPECT_EQ(TransformVertices(reinterpret_cast<float*>(out.data()), m, 0, source.data(), 24,
                                    source.data() + 12, 24, 8, flags, 0),
                  0u);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE));
    }
}

// With the pivot at x = 10, the vertex (2, 3, 4) must land at (8, -3, 4). Running both signs shows
// that the tangent's w follows kTransformNegate and not the mirroring.
TEST(TransformVertices, MirroringBothAxesReflectsThroughThePivotAndTheTangentSignFollowsTheSelector)
{
    Matrix4x4f identity;
    std::memset(identity.m_Data, 0, sizeof(identity.m_Data));
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    identity[12] = 10.0f;                                     // the pivot
    const float source[5] = {2.0f, 3.0f, 4.0f, 0.25f, 0.75f}; // position, uv
    for (bool negate : {true, false})
    {
        const uint32_t flags = kTransformMirrorX | kTransformMirrorY | kTransformColor |
                               kTransformConstantNormal | kTransformConstantTangent |
                               (negate ? kTransformNegate : 0u);
        float out[16] = {};
        const uint32_t bytes =
            TransformVertices(out, identity, 1, reinterpret_cast<const uint8_t*>(source), 20,
                              reinterpret_cast<const uint8_t*>(source + 3), 20, 8, flags, 0);
        // 13 words: position 3, normal 3, tangent 4, colour 1 and uv 2. An assertion is used
        // because the indices below rely on that layout.
        ASSERT_EQ(bytes, 52u);
        EXPECT_FLOAT_EQ(out[0], 8.0f); // 10 - 2
        EXPECT_FLOAT_EQ(out[1], -3.0f);
        EXPECT_FLOAT_EQ(out[2], 4.0f);
        EXPECT_FLOAT_EQ(out[5], negate ? -1.0f : 1.0f); // the constant normal, ± z
        EXPECT_FLOAT_EQ(out[6], -1.0f);                 // tangent x: the mirrored first column
        EXPECT_FLOAT_EQ(out[9], negate ? -1.0f : 1.0f); // tangent w
        EXPECT_FLOAT_EQ(out[11], 0.25f);
        EXPECT_FLOAT_EQ(out[12], 0.75f);
    }
}

TEST(TransformVertices, AStrideShorterThanItsVertexIsRefused)
{
    const Matrix4x4f m = TestMatrix();
    const std::vector<uint8_t> source = Vertices(4, 40, 1.0f);
    std::vector<uint8_t> out(256, 0xEE);
    struct Case
    {
        uint32_t stride, extraStride, extraSize, flags;
    };
    // Each row falls short of what it must hold: 8 of 12 bytes for a position, 20 of 24 with a
    // normal, 24 of 28 with a tangent, and an extra stride of 4 for 8 bytes of extra data.
    const Case cases[] = {{8, 0, 0, 0},
                          {20, 0, 0, kTransformNormal},
                          {24, 0, 0, kTransformTangent},
                          {16, 4, 8, kTransformColor}};
    for (const Case& c : cases)
    {
        // Created anew for each case, so the count of one message belongs to this call alone.
        LogCapture capture;
        EXPECT_EQ(TransformVertices(reinterpret_cast<float*>(out.data()), m, 4, source.data(), c.stride,
                                    c.extraStride != 0 ? source.data() + 100 : nullptr, c.extraStride,
                                    c.extraSize, c.flags, 0),
                  0u);
        EXPECT_EQ(capture.Count("is shorter than the vertex"), 1u);
    }
    // Checked once after the loop, as the four calls share the buffer and none of them may have
    // written to it.
    EXPECT_EQ(out, std::vector<uint8_t>(256, 0xEE));
}
