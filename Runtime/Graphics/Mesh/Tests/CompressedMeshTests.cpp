/*
 * Exercises CompressedMesh from both ends: meshes that are compressed, stored, read back and
 * decoded, and hand-packed vectors that go straight to Decompress. The small helpers read and
 * write vertex channels as raw floats, and SampleMesh supplies a mesh that uses every compressed
 * part. Several tests pin down exact encodings, such as skin weights in steps of 1/31, while the
 * round trips compare against tolerances derived from the bit sizes. The rest damage the vectors
 * or the stored bytes and expect either a consistent mesh or a logged refusal that leaves the
 * target untouched.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
// One vertex's influences: weight[i] belongs to boneIndex[i], and the weights are expected to add
// up to 1.
struct Skin4
{
    float weight[4];
    int32_t boneIndex[4];
};

constexpr uint32_t Bit(VertexChannel channel)
{
    return VertexChannelBit(channel);
}

// Reads one float by way of the channel's stride. A missing channel gives -1000, a value no test
// expects, so the comparison in the caller fails instead of a null pointer being read. Only
// meaningful for channels stored as 32-bit floats.
float Get(const VertexData& data, VertexChannel channel, uint32_t vertex, uint32_t component)
{
    uint32_t stride = 0;
    const uint8_t* at = data.GetChannelPointer(channel, stride);
    float v = -1000.0f;
    if (at != nullptr)
        std::memcpy(&v, at + size_t(vertex) * stride + component * 4, 4);
    return v;
}

// Writes the given floats from the vertex's first component on; the caller must not pass more than
// the channel's dimension, or the next channel is overwritten. The ASSERT leaves only this helper,
// so the calling test carries on after a missing channel.
void Set(VertexData& data, VertexChannel channel, uint32_t vertex, std::vector<float> values)
{
    uint32_t stride = 0;
    uint8_t* at = data.GetChannelPointer(channel, stride);
    ASSERT_NE(at, nullptr);
    std::memcpy(at + size_t(vertex) * stride, values.data(), values.size() * 4);
}

// Uses EXPECT because ASSERT needs a function that returns void; a failed unpack is reported and
// the vector is still returned.
std::vector<uint32_t> Ints(const PackedBitVectorInt& vector)
{
    std::vector<uint32_t> out(vector.m_NumItems);
    EXPECT_TRUE(UnpackInts(vector, out.data()));
    return out;
}

// n vertices with positions (v, 2v, -v).
void FillPositions(SharedMeshData& mesh, uint32_t n, uint32_t extraChannels,
                   const VertexChannelFormats& formats)
{
    ASSERT_TRUE(
        mesh.vertexData.Resize(n, Bit(VertexChannel::kPosition) | extraChannels, 0, kStreamsSingle, formats));
    // Other position formats are left unwritten here, since Set copies 32-bit floats; a caller
    // that asks for such a format fills in the positions itself.
    for (uint32_t v = 0; v < n; ++v)
        if (mesh.vertexData.GetChannel(VertexChannel::kPosition).format == VertexFormat::kFloat)
            Set(mesh.vertexData, VertexChannel::kPosition, v, {float(v), 2.0f * v, -float(v)});
}

TEST(CompressedMeshTest, SkinWeightsTravelIn31Steps)
{
    struct Case
    {
        Skin4 skin;
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        std::vector<float> decoded;
        std::vector<int32_t> decodedBones;
    };
    // Weights are cut down to whole 31sts and the last non-zero one takes what is left: 0.34,
    // 0.33, 0.33 is 10.54, 10.23, 10.23, stored as 10, 10, 11. A vertex ends once its sum reaches
    // 31, so {0.5, 0.5} stores two weights and two bones. After three weights short of 31, the
    // fourth is implied but its bone is stored: 7, 7, 7 leaves 10. Zeros before the last influence
    // are stored, as in 18, 0, 0, which leaves 13.
    const Case cases[] = {
        {{{0.5f, 0.5f, 0, 0}, {3, 4, 5, 6}}, {15, 16}, {3, 4}, {15 / 31.f, 16 / 31.f, 0, 0}, {3, 4, 0, 0}},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}},
         {7, 7, 7},
         {1, 2, 3, 4},
         {7 / 31.f, 7 / 31.f, 7 / 31.f, 10 / 31.f},
         {1, 2, 3, 4}},
        {{{1, 0, 0, 0}, {9, 8, 7, 6}}, {31}, {9}, {1, 0, 0, 0}, {9, 0, 0, 0}},
        {{{0.34f, 0.33f, 0.33f, 0}, {1, 2, 3, 0}},
         {10, 10, 11},
         {1, 2, 3},
         {10 / 31.f, 10 / 31.f, 11 / 31.f, 0},
         {1, 2, 3, 0}},
        {{{0.6f, 0, 0, 0.4f}, {5, 0, 0, 2}},
         {18, 0, 0},
         {5, 0, 0, 2},
         {18 / 31.f, 0, 0, 13 / 31.f},
         {5, 0, 0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weights.size());
        SharedMeshData mesh(kMemTempAlloc);
        FillPositions(mesh, 1, 0, kDefaultChannelFormats);
        CompressedMesh compressed;
        ASSERT_TRUE(compressed.Compress(mesh, &c.skin, 1, kMeshCompressionSettings[2]));
        EXPECT_EQ(Ints(compressed.m_Weights), c.weights);
        EXPECT_EQ(Ints(compressed.m_BoneIndices), c.bones);

        SharedMeshData restored(kMemTempAlloc);
        dynamic_array<Skin4> skin(kMemTempAlloc);
        ASSERT_TRUE(compressed.Decompress(restored, skin));
        ASSERT_EQ(skin.size(), 1u);
        for (int i = 0; i < 4; ++i)
        {
            // Slots after the sum reached 31 come back as weight 0 and bone 0, whatever bone they
            // named before. The same weights must also appear in the mesh's blend weight channel.
            EXPECT_FLOAT_EQ(skin[0].weight[i], c.decoded[i]) << i;
            EXPECT_EQ(skin[0].boneIndex[i], c.decodedBones[i]) << i;
            EXPECT_FLOAT_EQ(Get(restored.vertexData, VertexChannel::kBlendWeight, 0, i), c.decoded[i]);
        }
    }
}

TEST(CompressedMeshTest, FourNCoordinatesWithoutInfoAreTwoSets)
{
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    const float uvs[8] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 0.375f, 0.625f};
    CompressedMesh compressed;
    // Packs two groups of three floats, 12 bytes apart, at 16 bits each. Over a range of 1 a
    // 16-bit step is about 0.000015, well inside the 1e-4 tolerance used below.
    ASSERT_TRUE(PackFloats(compressed.m_Vertices, positions, 3, 12, 2, 16, false));
    ASSERT_TRUE(PackFloats(compressed.m_UV, uvs, 1, 4, 8, 16, false));
    SharedMeshData mesh(kMemTempAlloc);
    CompressedMeshSkin skin;
    ASSERT_TRUE(compressed.Decompress(mesh, skin));
    const VertexData& v = mesh.vertexData;
    EXPECT_EQ(v.GetChannelMask(), Bit(VertexChannel::kPosition) | Bit(VertexChannel::kTexCoord0) |
                                      Bit(VertexChannel::kTexCoord1));
    // The sets follow one another and are not interleaved by vertex. Floats 0 to 3 are the first
    // set for both vertices and floats 4 to 7 the second, so vertex 1 of the second set ends with
    // float 7, which is 0.625.
    EXPECT_NEAR(Get(v, VertexChannel::kTexCoord0, 1, 1), 0.75f, 1e-4f);
    EXPECT_NEAR(Get(v, VertexChannel::kTexCoord1, 0, 0), 1.0f, 1e-4f);
    EXPECT_NEAR(Get(v, VertexChannel::kTexCoord1, 1, 1), 0.625f, 1e-4f);
    EXPECT_TRUE(skin.weights.empty());

    // 2n items: one set; any other count without the info is too few for the vertices or one set.
    ASSERT_TRUE(PackFloats(compressed.m_UV, uvs, 1, 4, 6, 16, false));
    // Six floats for two vertices are more than one set's 4 but fewer than two sets' 8, so one set
    // is read. The mesh still holds two sets from the first call, and the mask shows that decoding
    // replaces its channels rather than adding to them.
    ASSERT_TRUE(compressed.Decompress(mesh, skin));
    EXPECT_EQ(mesh.vertexData.GetChannelMask(),
              Bit(VertexChannel::kPosition) | Bit(VertexChannel::kTexCoord0));
}

TEST(CompressedMeshTest, ColoursOutsideZeroToOneComeBackAsFloats)
{
    struct Case
    {
        std::vector<float> colours; // 4 per vertex, 2 vertices
        VertexFormat format;
    };
    // One component below 0 or above 1 is enough to make the whole channel float, here -0.1 and
    // 1.5. The third case touches both ends of the range without leaving it and so comes back as
    // colour bytes.
    const Case cases[] = {
        {{-0.1f, 0.5f, 1.0f, 1.0f, 0.0f, 0.2f, 0.4f, 0.6f}, VertexFormat::kFloat},
        {{0.1f, 0.5f, 1.5f, 1.0f, 0.0f, 0.2f, 0.4f, 0.6f}, VertexFormat::kFloat},
        {{0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.2f, 0.4f, 0.6f}, VertexFormat::kColor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.format));
        const float positions[6] = {0, 0, 0, 1, 1, 1};
        CompressedMesh compressed;
        ASSERT_TRUE(PackFloats(compressed.m_Vertices, positions, 3, 12, 2, 16, false));
        ASSERT_TRUE(PackFloats(compressed.m_FloatColors, c.colours.data(), 4, 16, 2, 16, false));
        SharedMeshData mesh(kMemTempAlloc);
        CompressedMeshSkin skin;
        ASSERT_TRUE(compressed.Decompress(mesh, skin));
        const ChannelInfo& colour = mesh.vertexData.GetChannel(VertexChannel::kColor);
        EXPECT_EQ(colour.format, c.format);
        EXPECT_EQ(colour.Dimension(), 4u);
        uint32_t stride = 0;
        const uint8_t* at = mesh.vertexData.GetChannelPointer(VertexChannel::kColor, stride);
        ASSERT_NE(at, nullptr);
        for (uint32_t v = 0; v < 2; ++v)
            for (uint32_t i = 0; i < 4; ++i)
            {
                // Bytes are rounded to nearest: 0.2 scales to 51, and adding 0.5 before the cast
                // still gives 51, while 0.5 scales to 127.5 and becomes 128.
                const float expected = c.colours[v * 4 + i];
                if (c.format == VertexFormat::kFloat)
                    EXPECT_NEAR(Get(mesh.vertexData, VertexChannel::kColor, v, i), expected, 1e-4f);
                else
                    EXPECT_EQ(at[v * stride + i], uint8_t(expected * 255.0f + 0.5f));
            }
    }
}

TEST(CompressedMeshTest, NormalsOutsideTheUnitCircleAreNormalizedInThePlane)
{
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    // Only x and y are stored, and z is rebuilt as the root of 1 - x² - y² with its sign taken
    // from the sign vector. For (0.8, 0.8) the squares add up to 1.28, which leaves no real z, so
    // the pair is scaled to length 1, about 0.707 each, and z is 0. For (0.6, 0) z is 0.8,
    // negative because the sign is 0.
    const float normals[4] = {0.8f, 0.8f, 0.6f, 0.0f};
    const uint32_t signs[2] = {1, 0};
    CompressedMesh compressed;
    ASSERT_TRUE(PackFloats(compressed.m_Vertices, positions, 3, 12, 2, 16, false));
    ASSERT_TRUE(PackFloats(compressed.m_Normals, normals, 2, 8, 2, 16, false));
    ASSERT_TRUE(PackInts(compressed.m_NormalSigns, signs, 2));
    SharedMeshData mesh(kMemTempAlloc);
    CompressedMeshSkin skin;
    ASSERT_TRUE(compressed.Decompress(mesh, skin));
    const VertexData& v = mesh.vertexData;
    EXPECT_NEAR(Get(v, VertexChannel::kNormal, 0, 0), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(Get(v, VertexChannel::kNormal, 0, 1), std::sqrt(0.5f), 1e-4f);
    EXPECT_EQ(Get(v, VertexChannel::kNormal, 0, 2), 0.0f);
    EXPECT_NEAR(Get(v, VertexChannel::kNormal, 1, 0), 0.6f, 1e-4f);
    EXPECT_NEAR(Get(v, VertexChannel::kNormal, 1, 2), -0.8f, 1e-4f) << "sign 0: z negative";
}

// A mesh with every compressed part: positions, normals, tangents, colours, two coordinate sets of
// dimensions 2 and 3, a 32-bit index buffer and a skin.
struct SampleMesh
{
    static constexpr uint32_t kVertices = 24;
    SharedMeshData mesh{kMemTempAlloc};
    std::vector<Skin4> skin;

    SampleMesh()
    {
        VertexChannelFormats formats;
        std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), std::begin(formats));
        // Starts from a copy of the default formats and changes only the second coordinate set to
        // three floats, so the two sets have different dimensions and a mix-up of their layouts
        // would show.
        formats[size_t(VertexChannel::kTexCoord1)] = {VertexFormat::kFloat, 3};
        const uint32_t channels = Bit(VertexChannel::kNormal) | Bit(VertexChannel::kTangent) |
                                  Bit(VertexChannel::kColor) | Bit(VertexChannel::kTexCoord0) |
                                  Bit(VertexChannel::kTexCoord1);
        FillPositions(mesh, kVertices, channels, formats);
        VertexData& data = mesh.vertexData;
        uint32_t stride = 0;
        uint8_t* colours = data.GetChannelPointer(VertexChannel::kColor, stride);
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            // Normals and tangents have to be unit length, because z is rebuilt from x and y: 0.6²
            // + 0.8² is 1 for the normals, and the tangents lie on the y-z circle. The signs of z
            // and w switch on different vertices, so swapped or shifted sign bits are noticed.
            const float a = 0.3f * v;
            Set(data, VertexChannel::kNormal, v,
                {std::cos(a) * 0.6f, std::sin(a) * 0.6f, v % 2 ? 0.8f : -0.8f});
            Set(data, VertexChannel::kTangent, v,
                {0.0f, std::cos(a), v % 3 ? std::sin(a) : -std::abs(std::sin(a)), v % 2 ? 1.0f : -1.0f});
            Set(data, VertexChannel::kTexCoord0, v, {v / 23.0f, 1.0f - v / 23.0f});
            Set(data, VertexChannel::kTexCoord1, v, {v * 4.0f, 0.5f, -3.0f + v});
            for (uint32_t c = 0; c < 4; ++c)
                colours[size_t(v) * stride + c] = uint8_t(v * 10 + c * 7);
            Skin4 s{{0.5f, 0.5f, 0, 0}, {int32_t(v), int32_t(v + 1), 0, 0}};
            // Every third vertex uses four bones and the others two, so the number of stored
            // weights and bones varies along the mesh. An error in how far one vertex advances
            // would spoil the vertices after it.
            if (v % 3 == 1)
                s = Skin4{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, int32_t(v)}};
            skin.push_back(s);
        }
        mesh.indexFormat = IndexFormat::kUInt32;
        for (uint32_t i = 0; i < 36; ++i)
        {
            // Index 5 is 35 % 24 + 0x10000 = 65547, which does not fit in 16 bits, so a decoder
            // that narrowed the indices would fail the byte comparison.
            const uint32_t index = (i * 7) % kVertices + (i == 5 ? 0x10000u : 0u);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&index);
            for (int b = 0; b < 4; ++b)
                mesh.indexBuffer.push_back(bytes[b]);
        }
    }
};

TEST(CompressedMeshTest, RoundTripsAtEachLevel)
{
    SampleMesh sample;
    const VertexData& original = sample.mesh.vertexData;
    for (int level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        const MeshCompressionSettings& settings = kMeshCompressionSettings[level];
        CompressedMesh compressed;
        ASSERT_TRUE(compressed.Compress(sample.mesh, sample.skin.data(), sample.skin.size(), settings));
        EXPECT_TRUE(compressed.IsValid());
        EXPECT_EQ(compressed.m_Vertices.m_BitSize, settings.positions);
        EXPECT_EQ(compressed.m_Normals.m_BitSize, settings.normalsAndTangents);
        // Each coordinate set has four bits: 4 marks it as present and the low two bits hold its
        // dimension minus one. Two floats give 5 and three give 6, so the whole value is 0x65.
        EXPECT_EQ(compressed.m_UVInfo, (4u | 1u) | ((4u | 2u) << 4));
        // The coordinates' range is 92, so their bits grow by 7, up to the cap.
        EXPECT_EQ(compressed.m_UV.m_BitSize, std::min(settings.textureCoordinates + 7, 24));

        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteValueToMemory(compressed, bytes));
        CompressedMesh stored;
        ASSERT_TRUE(ReadValueFromMemory(stored, bytes));

        SharedMeshData restored(kMemTempAlloc);
        // The stored fields have no index width, so the reader has to set the format before
        // Decompress to get 32-bit indices back.
        restored.indexFormat = IndexFormat::kUInt32;
        dynamic_array<Skin4> skin(kMemTempAlloc);
        ASSERT_TRUE(stored.Decompress(restored, skin));
        const VertexData& data = restored.vertexData;
        ASSERT_EQ(data.GetVertexCount(), SampleMesh::kVertices);
        EXPECT_TRUE(data.IsConsistent());
        // The source mesh has no blend channels; the two extra ones come from the skin that was
        // passed beside it.
        EXPECT_EQ(data.GetChannelMask(), original.GetChannelMask() | Bit(VertexChannel::kBlendWeight) |
                                             Bit(VertexChannel::kBlendIndices));
        EXPECT_EQ(std::vector<uint8_t>(restored.indexBuffer.begin(), restored.indexBuffer.end()),
                  std::vector<uint8_t>(sample.mesh.indexBuffer.begin(), sample.mesh.indexBuffer.end()))
            << "32-bit indices come back byte for byte";

        // Half a step of each vector's quantisation (plus float rounding).
        auto step = [](const PackedBitVectorFloat& v) { return v.m_Range / float((1u << v.m_BitSize) - 1u); };
        const float positionTolerance = step(stored.m_Vertices) * 0.5f + 1e-5f;
        const float uvTolerance = step(stored.m_UV) * 0.5f + 1e-5f;
        // z comes back from x and y: the error grows where z is small.
        const float normalTolerance = step(stored.m_Normals) * 4.0f + 1e-4f;
        // Wider than for the normals. Their z stays at 0.8 in size, while the tangents' z reaches
        // 0 at vertex 0 and comes close to it elsewhere, where a small error in y moves the
        // rebuilt z much further.
        const float tangentTolerance = step(stored.m_Tangents) * 12.0f + 1e-4f;
        for (uint32_t v = 0; v < SampleMesh::kVertices; ++v)
        {
            SCOPED_TRACE(v);
            for (uint32_t c = 0; c < 3; ++c)
            {
                EXPECT_NEAR(Get(data, VertexChannel::kPosition, v, c),
                            Get(original, VertexChannel::kPosition, v, c), positionTolerance);
                EXPECT_NEAR(Get(data, VertexChannel::kNormal, v, c),
                            Get(original, VertexChannel::kNormal, v, c), normalTolerance);
                EXPECT_NEAR(Get(data, VertexChannel::kTexCoord1, v, c),
                            Get(original, VertexChannel::kTexCoord1, v, c), uvTolerance);
            }
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(Get(data, VertexChannel::kTangent, v, c),
                            Get(original, VertexChannel::kTangent, v, c), tangentTolerance)
                    << c;
            // w is 1 or -1 and travels as a sign bit, not as a quantised float, so it has to come
            // back exactly.
            EXPECT_EQ(Get(data, VertexChannel::kTangent, v, 3), Get(original, VertexChannel::kTangent, v, 3));
            for (uint32_t c = 0; c < 2; ++c)
                EXPECT_NEAR(Get(data, VertexChannel::kTexCoord0, v, c),
                            Get(original, VertexChannel::kTexCoord0, v, c), uvTolerance);
            uint32_t stride = 0, originalStride = 0;
            const uint8_t* colour = data.GetChannelPointer(VertexChannel::kColor, stride);
            const uint8_t* originalColour = original.GetChannelPointer(VertexChannel::kColor, originalStride);
            ASSERT_NE(colour, nullptr);
            // Half a quantisation step in byte units, plus one for rounding to a byte. With 4 bits
            // that would be 256 / 16 / 2 + 1 = 9, and with 8 bits it would be 1.
            const int colourTolerance = 256 / (1 << settings.colors) / 2 + 1;
            for (uint32_t c = 0; c < 4; ++c)
                EXPECT_NEAR(colour[v * stride + c], originalColour[v * originalStride + c], colourTolerance);
            const Skin4& in = sample.skin[v];
            for (int i = 0; i < 4; ++i)
            {
                // Cutting down loses less than one step on each of at most three weights, and the
                // last weight collects all of it. For four weights of 0.25, each 7.75 steps, the
                // last one comes back as 10, which is 2.25 steps too high.
                EXPECT_NEAR(skin[v].weight[i], in.weight[i], 3.0f / 31.0f);
                // The bone of an unused slot need not survive, because a vertex stops being stored
                // once its weights are complete.
                if (in.weight[i] != 0.0f)
                {
                    EXPECT_EQ(skin[v].boneIndex[i], in.boneIndex[i]);
                }
            }
        }
    }
}

TEST(CompressedMeshTest, NonFloatChannelsAreConvertedBeforeCompressing)
{
    VertexChannelFormats formats;
    std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), std::begin(formats));
    formats[size_t(VertexChannel::kPosition)] = {VertexFormat::kFloat16, 4};
    formats[size_t(VertexChannel::kNormal)] = {VertexFormat::kSNorm8, 4};
    formats[size_t(VertexChannel::kTexCoord0)] = {VertexFormat::kUNorm16, 2};
    formats[size_t(VertexChannel::kTexCoord1)] = {VertexFormat::kUNorm8, 2};
    formats[size_t(VertexChannel::kTangent)] = {VertexFormat::kSNorm16, 4};
    formats[size_t(VertexChannel::kColor)] = {VertexFormat::kUInt8, 3};
    SharedMeshData mesh(kMemTempAlloc);
    uint32_t stride0 = 0;
    // Positions are half floats here, so this call only sizes the buffer and lays out the
    // channels. The values are written as raw bits further down.
    FillPositions(mesh, 2,
                  Bit(VertexChannel::kNormal) | Bit(VertexChannel::kTexCoord0) |
                      Bit(VertexChannel::kTexCoord1) | Bit(VertexChannel::kTangent) |
                      Bit(VertexChannel::kColor),
                  formats);
    uint8_t* uv1 = mesh.vertexData.GetChannelPointer(VertexChannel::kTexCoord1, stride0);
    // As an 8-bit normalized value 51 is 51 / 255 = 0.2, and 255 is 1. Only vertex 0 is set, and
    // only vertex 0 is checked for this set.
    uv1[0] = 51;
    uv1[1] = 255;
    // The formats the vertex data has no float conversion for are converted by the compressor:
    // 16-bit normalized coordinates and tangents, integer colours (by value, a missing alpha 1).
    uint8_t* uv0 = mesh.vertexData.GetChannelPointer(VertexChannel::kTexCoord0, stride0);
    const uint16_t uv0Values[2][2] = {{0x0000, 0xFFFF}, {0x8000, 0x4000}};
    std::memcpy(uv0, uv0Values[0], 4);
    std::memcpy(uv0 + stride0, uv0Values[1], 4);
    uint8_t* tangents = mesh.vertexData.GetChannelPointer(VertexChannel::kTangent, stride0);
    // Covers both ways to write -1: -32767 divides to it exactly, while -32768 would fall just
    // below and has to be clamped.
    const int16_t tangentValues[2][4] = {{32767, 0, 0, -32767}, {0, -32768, 0, 32767}};
    std::memcpy(tangents, tangentValues[0], 8);
    std::memcpy(tangents + stride0, tangentValues[1], 8);
    uint8_t* colours = mesh.vertexData.GetChannelPointer(VertexChannel::kColor, stride0);
    const uint8_t colourValues[2][3] = {{0, 1, 0}, {1, 0, 1}};
    std::memcpy(colours, colourValues[0], 3);
    std::memcpy(colours + stride0, colourValues[1], 3);
    uint32_t stride = 0;
    uint8_t* at = mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    const uint16_t halves[2][4] = {{0x3C00, 0x4000, 0xC200, 0x3C00},
                                   {0x0000, 0xBC00, 0x3800, 0x3C00}}; // 1 2 -3, 0 -1 .5
    std::memcpy(at, halves[0], 8);
    std::memcpy(at + stride, halves[1], 8);
    uint8_t* normals = mesh.vertexData.GetChannelPointer(VertexChannel::kNormal, stride);
    // 127 is 1 in signed 8-bit normalized form, so both normals point along +z. The fourth byte
    // only fills up the channel's four components.
    const int8_t up[4] = {0, 0, 127, 0};
    std::memcpy(normals, up, 4);
    std::memcpy(normals + stride, up, 4);

    CompressedMesh compressed;
    LogCapture capture;
    ASSERT_TRUE(
        compressed.Compress(mesh, static_cast<const Skin4*>(nullptr), 0, kMeshCompressionSettings[1]));
    EXPECT_EQ(capture.entries().size(), 0u) << "every channel converts";
    EXPECT_EQ(compressed.m_UVInfo, (4u | 1u) | (4u | 1u) << 4) << "both sets, two floats each";
    SharedMeshData restored(kMemTempAlloc);
    CompressedMeshSkin skin;
    ASSERT_TRUE(compressed.Decompress(restored, skin));
    const float expected[2][3] = {{1, 2, -3}, {0, -1, 0.5f}};
    for (uint32_t v = 0; v < 2; ++v)
    {
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(Get(restored.vertexData, VertexChannel::kPosition, v, c), expected[v][c], 1e-4f);
        EXPECT_NEAR(Get(restored.vertexData, VertexChannel::kNormal, v, 2), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(Get(restored.vertexData, VertexChannel::kTexCoord1, 0, 0), 0.2f, 1e-3f);
    EXPECT_NEAR(Get(restored.vertexData, VertexChannel::kTexCoord1, 0, 1), 1.0f, 1e-3f);
    const float uv0Expected[2][2] = {{0.0f, 1.0f}, {32768.0f / 65535.0f, 16384.0f / 65535.0f}};
    // The tolerance for these is wider than for the coordinates. All z values here are 0 and are
    // rebuilt from x and y, where a slight rounding of a component near 1 has a large effect.
    const float tangentExpected[2][4] = {{1, 0, 0, -1}, {0, -1, 0, 1}};
    for (uint32_t v = 0; v < 2; ++v)
    {
        SCOPED_TRACE(v);
        for (uint32_t c = 0; c < 2; ++c)
            EXPECT_NEAR(Get(restored.vertexData, VertexChannel::kTexCoord0, v, c), uv0Expected[v][c], 1e-3f);
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(Get(restored.vertexData, VertexChannel::kTangent, v, c), tangentExpected[v][c],
                        2e-2f);
    }
    // Integer colours by value: 0 and 1 in a 0-1 range restore as colour bytes 0 and 255.
    uint32_t colourStride = 0;
    const uint8_t* restoredColours =
        restored.vertexData.GetChannelPointer(VertexChannel::kColor, colourStride);
    ASSERT_NE(restoredColours, nullptr);
    ASSERT_EQ(restored.vertexData.GetChannel(VertexChannel::kColor).format, VertexFormat::kColor);
    // The source has three components, so the 255 at the end of each row is the alpha that was
    // filled in as 1.
    const uint8_t coloursExpected[2][4] = {{0, 255, 0, 255}, {255, 0, 255, 255}};
    for (uint32_t v = 0; v < 2; ++v)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(restoredColours[size_t(v) * colourStride + c], coloursExpected[v][c]) << v << " " << c;
    // The original format is not kept: half-float positions with four components come back as
    // 32-bit floats.
    EXPECT_EQ(restored.vertexData.GetChannel(VertexChannel::kPosition).format, VertexFormat::kFloat);
}

TEST(CompressedMeshTest, CorruptVectorsLeaveTheMeshAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void(CompressedMesh&)> damage;
    };
    // The source has 4 vertices, so it should hold 12 position floats, 8 normal floats, 4 normal
    // signs, 8 tangent signs (z and w) and 16 colour floats. An info of 0x77 claims two sets of
    // four floats, 32 in all, and 0x5 claims one set of two, only 8. Without info, 7 floats are
    // one short of a single set. Each case breaks one such relation, and Decompress has to find it
    // before it writes to the mesh.
    const Case cases[] = {
        {"positions not in threes", [](CompressedMesh& m) { m.m_Vertices.m_NumItems = 7; }},
        {"normals for other vertices", [](CompressedMesh& m) { m.m_Normals.m_NumItems = 2; }},
        {"normal signs for other vertices", [](CompressedMesh& m) { m.m_NormalSigns.m_NumItems = 3; }},
        {"tangent signs one per vertex", [](CompressedMesh& m) { m.m_TangentSigns.m_NumItems = 4; }},
        {"colours for other vertices", [](CompressedMesh& m) { m.m_FloatColors.m_NumItems = 12; }},
        {"info naming a third set", [](CompressedMesh& m) { m.m_UVInfo |= 4u << 8; }},
        {"info wider than the coordinates", [](CompressedMesh& m) { m.m_UVInfo = 0x77u; }},
        {"info narrower than the coordinates", [](CompressedMesh& m) { m.m_UVInfo = 0x5u; }},
        {"coordinates short of one set", [](CompressedMesh& m) { m.m_UVInfo = 0, m.m_UV.m_NumItems = 7; }},
        {"indices past their bytes", [](CompressedMesh& m) { m.m_Triangles.m_NumItems = 1000; }},
        {"bit size 33", [](CompressedMesh& m) { m.m_Tangents.m_BitSize = 33; }},
        {"positions past their bytes", [](CompressedMesh& m) { m.m_Vertices.m_Data.resize(3); }},
        {"too many vertices of no bits",
         [](CompressedMesh& m)
         {
             // A fresh mesh has bit size 0 in its vectors, so any count fits in no bytes at all.
             // The byte check cannot catch this one; only the limit on the vertex count stops a
             // huge allocation.
             m = CompressedMesh();
             m.m_Vertices.m_NumItems = 3 * (kMaxCompressedMeshVertices + 1);
         }},
        {"too many index values of no bits", [](CompressedMesh& m)
         { m.m_Triangles = PackedBitVectorInt(), m.m_Triangles.m_NumItems = 0x80000000u; }},
        {"bone indices short of the vertices", [](CompressedMesh& m) { m.m_BoneIndices.m_NumItems = 3; }},
        {"a weight walk past the bone indices",
         [](CompressedMesh& m)
         {
             // The first vertex reads 1, 1, 1, which is short of 31, and so takes a fourth bone.
             // That uses up all four indices, and the second vertex, complete with a single weight
             // of 31, finds none left.
             const uint32_t bones[4] = {1, 2, 3, 4};
             const uint32_t weights[6] = {1, 1, 1, 31, 31, 31}; // the first vertex takes four bones
             PackInts(m.m_Weights, weights, 6);
             PackInts(m.m_BoneIndices, bones, 4);
         }},
        {"a weight walk past the weights",
         [](CompressedMesh& m)
         {
             // The first vertex uses three of these and the second has only one, so the weights
             // run out in the middle of a vertex.
             const uint32_t few[4] = {1, 1, 1, 1};
             PackInts(m.m_Weights, few, 4); // 4 vertices need at least 12 weights of 1
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The target is a full mesh of 24 vertices, unlike the 4 in the source, so any partial
        // write by a refused decode changes its count or its bytes.
        SampleMesh sample;
        SharedMeshData source(kMemTempAlloc);
        FillPositions(source, 4,
                      Bit(VertexChannel::kNormal) | Bit(VertexChannel::kTangent) |
                          Bit(VertexChannel::kColor) | Bit(VertexChannel::kTexCoord0) |
                          Bit(VertexChannel::kTexCoord1),
                      kDefaultChannelFormats);
        // Every vertex is tied to one bone, so the undamaged skin holds four weights of 31 and
        // four bone indices, one per vertex.
        const Skin4 skin[4] = {
            {{1, 0, 0, 0}, {}}, {{1, 0, 0, 0}, {}}, {{1, 0, 0, 0}, {}}, {{1, 0, 0, 0}, {}}};
        ASSERT_TRUE(source.ResizeIndices16(6));
        for (uint16_t i = 0; i < 6; ++i)
            source.GetIndices16()[i] = uint16_t(i % 4);
        CompressedMesh compressed;
        ASSERT_TRUE(compressed.Compress(source, skin, 4, kMeshCompressionSettings[3]));
        ASSERT_TRUE(compressed.IsValid());
        c.damage(compressed);

        // Copies taken before the call; the counts alone would not reveal a decode that overwrote
        // data in place.
        const std::vector<uint8_t> indicesBefore(sample.mesh.indexBuffer.begin(),
                                                 sample.mesh.indexBuffer.end());
        const std::vector<uint8_t> verticesBefore(sample.mesh.vertexData.GetData(),
                                                  sample.mesh.vertexData.GetData() +
                                                      sample.mesh.vertexData.GetDataSize());
        LogCapture capture;
        CompressedMeshSkin decoded;
        EXPECT_FALSE(compressed.Decompress(sample.mesh, decoded));
        EXPECT_EQ(capture.Count("Corrupt compressed mesh"), 1u);
        EXPECT_EQ(sample.mesh.vertexData.GetVertexCount(), SampleMesh::kVertices);
        EXPECT_EQ(std::vector<uint8_t>(sample.mesh.indexBuffer.begin(), sample.mesh.indexBuffer.end()),
                  indicesBefore);
        EXPECT_EQ(
            std::vector<uint8_t>(sample.mesh.vertexData.GetData(),
                                 sample.mesh.vertexData.GetData() + sample.mesh.vertexData.GetDataSize()),
            verticesBefore);
        EXPECT_TRUE(decoded.weights.empty());
    }
}

TEST(CompressedMeshTest, AnEmptyMeshCompressesToEmptyVectors)
{
    SharedMeshData mesh(kMemTempAlloc);
    CompressedMesh compressed;
    ASSERT_TRUE(
        compressed.Compress(mesh, static_cast<const Skin4*>(nullptr), 0, kMeshCompressionSettings[2]));
    // Zero items also means a bit size of 0, so an empty vector does not keep the size named in
    // the settings.
    for (const PackedBitVectorFloat* v : {&compressed.m_Vertices, &compressed.m_UV, &compressed.m_Normals,
                                          &compressed.m_Tangents, &compressed.m_FloatColors})
    {
        EXPECT_EQ(v->m_NumItems, 0u);
        EXPECT_EQ(v->m_BitSize, 0u);
    }
    EXPECT_EQ(compressed.m_UVInfo, 0u);
    EXPECT_EQ(compressed.m_Triangles.m_NumItems, 0u);
    EXPECT_TRUE(compressed.IsValid());

    // A skin that does not match the vertices is refused.
    FillPositions(mesh, 2, 0, kDefaultChannelFormats);
    const Skin4 one{{1, 0, 0, 0}, {}};
    LogCapture capture;
    // One skin entry for two vertices. The compressed mesh was empty before the call and has to
    // stay empty after the refusal.
    EXPECT_FALSE(compressed.Compress(mesh, &one, 1, kMeshCompressionSettings[2]));
    EXPECT_EQ(capture.Count("bone weights do not match"), 1u);
    EXPECT_EQ(compressed.m_Vertices.m_NumItems, 0u);

    // Vertices without positions would not read back: refused.
    ASSERT_TRUE(mesh.vertexData.Resize(2, Bit(VertexChannel::kNormal), Bit(VertexChannel::kPosition)));
    // The vertices have normals but no positions now. Decompress takes the vertex count from the
    // positions, so without them the normals would belong to no vertices.
    EXPECT_FALSE(
        compressed.Compress(mesh, static_cast<const Skin4*>(nullptr), 0, kMeshCompressionSettings[2]));
    EXPECT_EQ(capture.Count("have no float positions"), 1u);
    EXPECT_EQ(compressed.m_Normals.m_NumItems, 0u);

    // One vertex past what a compressed mesh holds would not read back either.
    ASSERT_TRUE(mesh.vertexData.Resize(kMaxCompressedMeshVertices + 1, Bit(VertexChannel::kPosition),
                                       Bit(VertexChannel::kNormal)));
    EXPECT_FALSE(
        compressed.Compress(mesh, static_cast<const Skin4*>(nullptr), 0, kMeshCompressionSettings[2]));
    EXPECT_EQ(capture.Count("more than a compressed mesh holds"), 1u);
    // The limit itself is allowed: one vertex fewer than in the refused call above, with the
    // channels left as they were.
    ASSERT_TRUE(mesh.vertexData.Resize(kMaxCompressedMeshVertices, 0, 0));
    EXPECT_TRUE(
        compressed.Compress(mesh, static_cast<const Skin4*>(nullptr), 0, kMeshCompressionSettings[2]));
    EXPECT_EQ(compressed.GetVertexCount(), kMaxCompressedMeshVertices);
}
TEST(CompressedMeshTest, DamagedStoredBytesDecodeOrFailCleanly)
{
    SampleMesh sample;
    CompressedMesh compressed;
    ASSERT_TRUE(compressed.Compress(sample.mesh, sample.skin.data(), sample.skin.size(),
                                    kMeshCompressionSettings[2]));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(compressed, bytes));
    // Deterministic damage: each pass sets one to three bytes to values a corrupt file might hold.
    uint32_t state = 12345;
    // A linear congruential generator with a fixed seed, so a failing pass can be repeated. The
    // low bits of such a generator repeat after short periods, so they are shifted out before the
    // callers take remainders.
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x21, 0x01, 0x10, 0x3F};
    size_t decoded = 0, refused = 0;
    for (int pass = 0; pass < 3000; ++pass)
    {
        dynamic_array<uint8_t> damaged(kMemTempAlloc);
        damaged.assign(bytes.begin(), bytes.end());
        // Between one and three writes. Two of them may hit the same byte, or write the value that
        // was already there, so some passes change less than they seem to, or nothing.
        const uint32_t changes = 1 + next() % 3;
        for (uint32_t c = 0; c < changes; ++c)
            damaged[next() % damaged.size()] = values[next() % 8];
        LogCapture capture;
        CompressedMesh stored;
        // Bytes that cannot even be read count neither as decoded nor as refused, so the two
        // counters may add up to less than the number of passes.
        if (!ReadValueFromMemory(stored, damaged))
            continue;
        SharedMeshData restored(kMemTempAlloc);
        CompressedMeshSkin skin;
        if (stored.Decompress(restored, skin))
        {
            ++decoded;
            // Damage to plain values cannot be told from real data, so a successful decode need
            // not match the sample. It does have to give a consistent layout, the vertex count the
            // vectors claim, and either no skin or four weights per vertex.
            ASSERT_TRUE(restored.vertexData.IsConsistent()) << pass;
            ASSERT_EQ(restored.vertexData.GetVertexCount(), stored.GetVertexCount()) << pass;
            ASSERT_TRUE(skin.weights.empty() || skin.weights.size() == size_t(stored.GetVertexCount()) * 4)
                << pass;
        }
        else
        {
            ++refused;
            // A refusal has to be logged, and the new target has to remain without vertices.
            ASSERT_TRUE(capture.Contains("Corrupt compressed mesh")) << pass;
            ASSERT_EQ(restored.vertexData.GetVertexCount(), 0u) << pass;
        }
    }
    // Both outcomes have to occur at least once; otherwise one branch of the loop would have
    // checked nothing.
    EXPECT_GT(decoded, 0u);
    EXPECT_GT(refused, 0u);
}
// Lists the direct children only, as name:type with a space after each one, which is why the
// expected strings end in a space.
std::string Children(const TypeTreeIterator& node)
{
    std::string names;
    for (TypeTreeIterator it = node.FirstChild(); !it.IsNull(); it = it.Next())
        names += std::string(it.Name()) + ":" + it.Type() + " ";
    return names;
}

TEST(CompressedMeshTest, TypeTreeLayout)
{
    CompressedMesh compressed;
    TypeTree tree;
    BuildTypeTreeOf(compressed, "Base", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "CompressedMesh");
    // Fixes the names, types and order of the stored fields. Reordering or renaming a member in
    // the transfer code changes this string and with it the layout that existing data was written
    // in.
    EXPECT_EQ(Children(root),
              "m_Vertices:PackedBitVector m_UV:PackedBitVector m_Normals:PackedBitVector "
              "m_Tangents:PackedBitVector m_Weights:PackedBitVector m_NormalSigns:PackedBitVector "
              "m_TangentSigns:PackedBitVector m_FloatColors:PackedBitVector "
              "m_BoneIndices:PackedBitVector m_Triangles:PackedBitVector m_UVInfo:unsigned int ");
    // Both kinds of vector share the type name PackedBitVector, but only the float kind has
    // m_Range and m_Start, which it needs to scale its integers back. The integer kind stores its
    // values as they are.
    EXPECT_EQ(Children(root.FindChild("m_Vertices")),
              "m_NumItems:unsigned int m_Range:float m_Start:float m_Data:vector m_BitSize:UInt8 ");
    EXPECT_EQ(Children(root.FindChild("m_Weights")),
              "m_NumItems:unsigned int m_Data:vector m_BitSize:UInt8 ");
}
} // namespace
