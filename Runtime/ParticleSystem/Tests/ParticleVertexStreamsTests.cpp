// The particle vertex streams: the effective list and its packing into sizes and channels, the key,
// the per-particle stream block and its slots, the sheet rectangles and the sixteen corner vertices.
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
using S = ParticleSystemVertexStream;
// Ends a stream list. Padding uses this value and not 0, because 0 is itself a stream id, that of
// the position.
constexpr uint8_t kEnd = 45;

// Keeps the ids in the order given, since a stream's offset depends on what stands before it. The
// copy has no bounds check: pass fewer ids than kParticleStreamListBytes, so that at least one end
// marker remains behind them.
std::vector<uint8_t> List(std::initializer_list<S> ids)
{
    std::vector<uint8_t> list(kParticleStreamListBytes, kEnd);
    size_t n = 0;
    for (S id : ids)
        list[n++] = uint8_t(id);
    return list;
}

// The source holds only a pointer into the caller's list, so the list must stay alive until the
// layout is built. A temporary made in the call's own argument lives long enough.
ParticleVertexLayout CustomLayout(const std::vector<uint8_t>& list)
{
    ParticleStreamListSource source;
    source.useCustomVertexStreams = true;
    source.customStreams = list.data();
    ParticleVertexLayout layout;
    BuildParticleVertexLayout(source, layout);
    return layout;
}

// Checks both halves of the packing: the byte sizes, and how the custom floats are cut into
// coordinate channels of up to four floats, whatever stream they belong to.
TEST(ParticleVertexLayout, ListsPackIntoSizesAndChannels)
{
    struct Case
    {
        const char* name;
        bool custom;
        std::vector<uint8_t> list;
        uint16_t fixedSize, customSize, uvSets;
        // Texture-coordinate channel dimensions 0 to 7.
        uint8_t texDims[8];
    };
    // Custom streams run on without gaps. UV0 (2 floats), the frame blend (1) and four custom
    // floats make 7 floats, or 28 bytes, so the channels hold 4 and 3. A stream may therefore
    // straddle two channels. Fixed streams count apart: colour 4, tangent 16 and position 12 bytes
    // give 32.
    const Case cases[] = {
        {"default billboards", false, {}, 28, 8, 1, {2}},
        {"UV0, FrameBlend, CustomAXYZW",
         true,
         List({S::kUV0, S::kFrameBlend, S::kCustomAXYZW}),
         0,
         28,
         1,
         {4, 3}},
        {"fixed streams only", true, List({S::kVertexColor, S::kTangent, S::kPosition}), 32, 0, 0, {}},
        {"UV0 UV1 then size", true, List({S::kPosition, S::kUV0, S::kUV1, S::kSizeXY}), 12, 24, 2, {4, 2}},
        {"five singles",
         true,
         List({S::kSizeX, S::kRotationZ, S::kSpeed, S::kCornerIndex, S::kNormalizedAge}),
         0,
         20,
         0,
         {4, 1}},
    };
    for (const Case& c : cases)
    {
        ParticleStreamListSource source;
        source.useCustomVertexStreams = c.custom;
        // The default case passes no list at all, so its sizes must come from the built-in
        // billboard streams.
        source.customStreams = c.list.empty() ? nullptr : c.list.data();
        ParticleVertexLayout layout;
        BuildParticleVertexLayout(source, layout);
        EXPECT_EQ(layout.fixedSize, c.fixedSize) << c.name;
        EXPECT_EQ(layout.customSize, c.customSize) << c.name;
        EXPECT_EQ(layout.uvSetCount, c.uvSets) << c.name;
        EXPECT_EQ(layout.stride, uint16_t(c.fixedSize + c.customSize)) << c.name;
        for (int t = 0; t < 8; ++t)
        {
            // The first four channels are position, normal, tangent and colour; coordinate channel
            // t follows at 4 + t.
            const int channel = 4 + t;
            const bool declared = (layout.channelMask >> channel) & 1u;
            EXPECT_EQ(declared, c.texDims[t] != 0) << c.name << " channel " << channel;
            if (declared)
            {
                // A format word holds the dimension in its high byte and the format in its low
                // byte, which is 0 for floats: two floats give 0x0200.
                EXPECT_EQ(layout.formatWords[channel], uint16_t(c.texDims[t] << 8))
                    << c.name << " " << channel;
            }
        }
        // The hash covers all 46 stored bytes, including those behind the end marker, so the tail
        // must be filled the same way each time or equal lists would get different keys.
        EXPECT_EQ(layout.key, HashStringBytes(reinterpret_cast<const char*>(layout.streams), 46)) << c.name;
    }
}

// Position 12, normal 12 and colour 4 bytes make the fixed 28; UV0 adds 8. The mask 0x1B has bits
// 0, 1, 3 and 4 set, which leaves out only the tangent among the first five channels.
TEST(ParticleVertexLayout, DefaultBillboardLayoutIsThirtySixBytes)
{
    ParticleStreamListSource source;
    ParticleVertexLayout layout;
    BuildParticleVertexLayout(source, layout);
    EXPECT_EQ(layout.stride, 36);
    const uint8_t expected[] = {0, 1, 3, 4, kEnd};
    EXPECT_EQ(std::memcmp(layout.streams, expected, sizeof(expected)), 0);
    EXPECT_EQ(layout.channelMask, 0x1Bu) << "position, normal, colour, one coordinate channel";
    EXPECT_EQ(layout.formatWords[0], 0x0300);
    // Colour has dimension 4 and format 2, so the word is 4 << 8 | 2.
    EXPECT_EQ(layout.formatWords[3], 0x0402);
    ChannelFormat formats[kVertexChannelCount];
    GetParticleVertexChannelFormats(layout, formats);
    EXPECT_EQ(formats[3].format, VertexFormat::kColor);
    EXPECT_EQ(formats[3].dimension, 4);
    EXPECT_EQ(formats[4].format, VertexFormat::kFloat);
    EXPECT_EQ(formats[4].dimension, 2);
    EXPECT_EQ(formats[2].dimension, 0) << "tangent not declared";
    EXPECT_NE(layout.key, 0u);
}

// A mesh list takes in only what the mesh offers. Instancing shortens it to position, colour and
// one more entry, whatever normals and tangents the mesh has.
TEST(ParticleVertexLayout, MeshListsFollowTheMeshAndInstancing)
{
    struct Case
    {
        bool hasMesh, normals, tangents;
        int uvSets;
        bool instanced;
        std::vector<uint8_t> want;
        uint16_t fixedSize, uvSetCount;
    };
    // Without UV sets the list ends after the colour: 12 + 12 + 4 = 28 bytes. The instanced case
    // drops normal and tangent and keeps 12 + 4 = 16, yet still reports the mesh's 3 UV sets.
    // Without a mesh nothing is declared.
    const Case cases[] = {
        {true, true, true, 2, false, {0, 1, 2, 3, 4, 5, kEnd}, 52, 2},
        {true, false, false, 1, false, {0, 3, 4, kEnd}, 16, 1},
        {true, true, false, 0, false, {0, 1, 3, kEnd}, 28, 0},
        {true, true, true, 3, true, {0, 3, 9, kEnd}, 16, 3},
        {false, true, true, 2, false, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        ParticleStreamListSource source;
        source.renderMode = 4;
        source.hasMesh = c.hasMesh;
        source.meshHasNormals = c.normals;
        source.meshHasTangents = c.tangents;
        source.meshUVSets = c.uvSets;
        source.instancedMesh = c.instanced;
        ParticleVertexLayout layout;
        BuildParticleVertexLayout(source, layout);
        std::vector<uint8_t> want = c.want;
        // Bytes behind the end marker are expected to be 0, not the marker again. For the case
        // without a mesh all 46 bytes are 0, so that list has no end marker.
        want.resize(kParticleStreamListBytes, 0);
        EXPECT_EQ(std::vector<uint8_t>(layout.streams, layout.streams + 46), want) << c.uvSets << c.instanced;
        EXPECT_EQ(layout.fixedSize, c.fixedSize) << c.uvSets << c.instanced;
        EXPECT_EQ(layout.uvSetCount, c.uvSetCount) << c.uvSets << c.instanced;
        if (c.instanced)
        {
            EXPECT_EQ(layout.customSize, 0) << "the frame index takes no room when instanced";
        }
    }
}

TEST(ParticleVertexLayout, OnlyTheFirstFortyFiveEntriesAreReadAndUnknownOnesAreLogged)
{
    // 46 bytes without an end marker among the first 45: the 46th is never read.
    std::vector<uint8_t> full(kParticleStreamListBytes, uint8_t(S::kSizeX));
    // The last entry differs from the others so that reading it would show: four more floats would
    // make 196 bytes instead of 45 * 4 = 180. In the stored list this place holds the end marker.
    full[45] = uint8_t(S::kCustomAXYZW);
    const ParticleVertexLayout layout = CustomLayout(full);
    EXPECT_EQ(layout.customSize, 45 * 4);
    EXPECT_EQ(layout.streams[45], kEnd);
    EXPECT_EQ(ParticleStreamBlockBytes(full.data(), false), 45u * 4u);

    // The capture must exist before the layout is built, as the message is logged during the
    // build. The unknown id takes no bytes and no channel, so the streams behind it pack as if it
    // were absent.
    LogCapture capture;
    const ParticleVertexLayout with50 = CustomLayout(List({S::kUV0, S(50), S::kFrameBlend, S::kCustomAXYZW}));
    const ParticleVertexLayout without = CustomLayout(List({S::kUV0, S::kFrameBlend, S::kCustomAXYZW}));
    EXPECT_EQ(capture.Count("Unexpected Particle System vertex stream (50)"), 1u);
    EXPECT_EQ(with50.customSize, without.customSize);
    EXPECT_EQ(with50.channelMask, without.channelMask);
    EXPECT_EQ(std::memcmp(with50.formatWords, without.formatWords, sizeof(without.formatWords)), 0);
    EXPECT_NE(with50.key, without.key) << "the key hashes the list as stored";
}

// Each noise stream asks only for the array it reads, totals or latest; a stream that is not noise
// asks for neither.
TEST(ParticleVertexLayout, NoiseStreamsRequestTheirArrays)
{
    const struct
    {
        S id;
        bool totals, latest;
    } cases[] = {{S::kNoiseTotalX, true, false},
                 {S::kNoiseTotalXYZ, true, false},
                 {S::kNoiseLatestXY, false, true},
                 {S::kCustomBX, false, false}};
    for (const auto& c : cases)
    {
        const ParticleVertexLayout layout = CustomLayout(List({S::kPosition, c.id}));
        EXPECT_EQ(layout.wantsNoiseTotals, c.totals) << int(c.id);
        EXPECT_EQ(layout.wantsNoiseLatest, c.latest) << int(c.id);
    }
}

// A storage of n particles with every optional array the streams read.
struct StreamParticles
{
    // Size, rotation, age and seed differ from particle to particle, so a value read from the
    // wrong particle shows up. The destructor releases the storage.
    explicit StreamParticles(size_t n) : storage(ParticleStorageCreate(kMemParticles))
    {
        // A fatal ASSERT cannot be used in a constructor, so a failed resize is reported without
        // stopping here.
        EXPECT_TRUE(ParticleStorageResize(*storage, n));
        for (size_t p = 0; p < n; ++p)
        {
            storage->startSize[0][p] = 1.0f + float(p);
            storage->rotation[2][p] = 0.5f * float(p);
            storage->agePercent[p] = 10.0f * float(p) + 0.123f;
            storage->invStartLifetime[p] = 0.25f;
            storage->randomSeed[p] = 0x1234567u * uint32_t(p + 1);
        }
    }
    ~StreamParticles() { ParticleStorageRelease(storage); }
    ParticleStorage* storage;
};

// Copies the bytes because the block is a plain byte array, where a float pointer would break the
// aliasing rules. The offset is in bytes and is not checked against the block's size.
float Read(const std::vector<uint8_t>& block, size_t at)
{
    float v;
    std::memcpy(&v, block.data() + at, 4);
    return v;
}

// The random streams' hash written out in the test's own words.
float ModelRandom(uint32_t x)
{
    // Unsigned arithmetic wraps at 32 bits, and the hash relies on it.
    const uint32_t t = x ^ (x << 11);
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t h = ((w ^ t ^ (t >> 8)) & 0x7FFFFFu) ^ (w >> 19);
    // The mask leaves 23 bits and w >> 19 has only 13, so h is at most 8388607 and the scale
    // brings the result into 0 to 1.
    return float(h) * 1.1920930376e-07f;
}

// One list mixes fixed, corner and particle streams. Fixed ones take no room in the block, corner
// ones get a slot pointing at their place, and particle ones are written at once for each
// particle.
TEST(ParticleStreamBlock, ParticleStreamsAreWrittenAndCornerSlotsPointIntoTheBlock)
{
    StreamParticles particles(3);
    ParticleStorage& s = *particles.storage;
    const std::vector<uint8_t> list =
        List({S::kPosition, S::kUV0, S::kSizeXYZ, S::kCenter, S::kRotationXYZ, S::kCornerIndex,
              S::kNormalizedAge, S::kFixedRandomXY, S::kAgeRandomX, S::kCustomAXY, S::kFrameBlend,
              S::kFrameIndex, S::kVelocity, S::kSpeed, S::kInverseStartLifetime});
    const size_t stride = ParticleStreamBlockBytes(list.data(), false);
    // The position is missing from the sum because it is a fixed stream. The total is 100 bytes
    // per particle.
    ASSERT_EQ(stride, 8u + 12 + 12 + 12 + 4 + 4 + 8 + 4 + 8 + 4 + 4 + 12 + 4 + 4);
    // One block more than there are particles, filled with a pattern, so that a write past the
    // third particle can be seen.
    std::vector<uint8_t> block(stride * 4, 0xEE);
    ParticleFrameParams params;
    params.totalFrames = 16.0f;
    PreparedParticleData prepared;
    ASSERT_TRUE(CreatePreparedParticleData(prepared, 3, true, false));
    prepared.framePositions[0] = 0.999f;
    prepared.framePositions[1] = 0.5f;
    prepared.framePositions[2] = 0.0f;
    ParticleStreamSlots slots;
    ASSERT_TRUE(
        WriteParticleStreams(list.data(), block.data(), stride, false, params, s, prepared, slots, false));

    EXPECT_EQ(slots[0], block.data()) << "fixed streams mark the base";
    EXPECT_EQ(slots[4], block.data() + 0);
    // The centre follows UV0 (8 bytes) and the three sizes (12). Slots hold addresses within the
    // first particle's block.
    EXPECT_EQ(slots[10], block.data() + 20);
    EXPECT_EQ(slots[11], block.data() + 44);
    EXPECT_EQ(slots[19], block.data() + 80);
    EXPECT_EQ(slots[20], block.data() + 92);
    EXPECT_EQ(slots[14], nullptr) << "particle streams have no slot";
    for (size_t p = 0; p < 3; ++p)
    {
        // Bytes 0 to 7, 20 to 31, 44 to 47 and 80 to 95 belong to the streams with slots, so the
        // loop does not read them.
        const size_t b = p * stride;
        const float size = s.startSize[0][p];
        EXPECT_EQ(Read(block, b + 8), size);
        EXPECT_EQ(Read(block, b + 12), size) << "without three sizes y repeats x";
        EXPECT_EQ(Read(block, b + 16), size);
        EXPECT_EQ(Read(block, b + 32), 0.0f) << "no 3D-rotation flag: x is 0";
        EXPECT_EQ(Read(block, b + 36), 0.0f);
        EXPECT_EQ(Read(block, b + 40), s.rotation[2][p]);
        EXPECT_EQ(Read(block, b + 48), s.agePercent[p] * 0.01f);
        const uint32_t x = s.randomSeed[p] + 0x3FB09A55u;
        EXPECT_EQ(Read(block, b + 52), ModelRandom(x));
        EXPECT_EQ(Read(block, b + 56), ModelRandom(x + 1));
        // The age is scaled and truncated to a whole number before it is added to the seed: 0.123
        // gives 12300.
        EXPECT_EQ(Read(block, b + 60), ModelRandom(x + uint32_t(int32_t(s.agePercent[p] * 100000.0f))));
        EXPECT_EQ(Read(block, b + 64), 0.0f) << "no custom data: zeros";
        EXPECT_EQ(Read(block, b + 68), 0.0f);
        const float frame = prepared.framePositions[p] * 16.0f;
        EXPECT_EQ(Read(block, b + 72), frame - std::trunc(frame));
        // The frame index stream keeps the fraction: 0.999 * 16 is stored as 15.984, not as 15.
        EXPECT_EQ(Read(block, b + 76), frame);
        EXPECT_EQ(Read(block, b + 96), 0.25f);
    }
    EXPECT_NEAR(Read(block, 72), 0.984f, 1e-5f) << "15.984 blends by 0.984";
    EXPECT_EQ(block[3 * stride], 0xEE) << "the fourth block is not written";

    // The same seed gives the same fixed values every frame; age random follows the age.
    std::vector<uint8_t> again(block.size(), 0);
    // A small step is enough: times 100000 it moves the hash input by about 10, while the fixed
    // random values depend on the seed alone.
    s.agePercent[0] += 0.0001f;
    ASSERT_TRUE(
        WriteParticleStreams(list.data(), again.data(), stride, false, params, s, prepared, slots, false));
    EXPECT_EQ(Read(again, 52), Read(block, 52));
    EXPECT_NE(Read(again, 60), Read(block, 60));
    ReleasePreparedParticleData(prepared);
}

// Values are set on particle 1 only and read from the second block, which also checks the step
// between blocks. The rotation, size and custom arrays must be enabled before they are filled.
TEST(ParticleStreamBlock, ThreeDimensionalArraysAndTooSmallBlocks)
{
    StreamParticles particles(2);
    ParticleStorage& s = *particles.storage;
    Enable3DRotation(s);
    Enable3DSize(s);
    EnableCustomData(s, 1);
    s.rotation[0][1] = 0.1f;
    s.rotation[1][1] = 0.2f;
    s.startSize[1][1] = 7.0f;
    s.startSize[2][1] = 8.0f;
    s.customData[1][3][1] = 9.0f;
    const std::vector<uint8_t> list = List({S::kRotationXYZ, S::kSizeXYZ, S::kCustomBXYZW, S::kFrameBlend});
    // The streams need 12 + 12 + 16 + 4 = 44 bytes; a stride larger than the list needs is
    // accepted. The last custom float sits at 24 + 12 = 36.
    const size_t stride = 48;
    std::vector<uint8_t> block(stride * 2, 0);
    ParticleFrameParams params;
    PreparedParticleData prepared;
    ParticleStreamSlots slots;
    ASSERT_TRUE(
        WriteParticleStreams(list.data(), block.data(), stride, true, params, s, prepared, slots, false));
    EXPECT_EQ(Read(block, stride + 0), 0.1f);
    EXPECT_EQ(Read(block, stride + 4), 0.2f);
    EXPECT_EQ(Read(block, stride + 16), 7.0f);
    EXPECT_EQ(Read(block, stride + 20), 8.0f);
    EXPECT_EQ(Read(block, stride + 36), 9.0f);
    EXPECT_EQ(Read(block, stride + 40), 0.0f) << "no frame positions: no blend";

    // The third UV set of a quad holds zeros whatever the block held.
    const std::vector<uint8_t> uvList = List({S::kUV2, S::kSizeX});
    // The pattern shows that the zeros are really written and not left over from a cleared block.
    std::vector<uint8_t> uvBlock(12 * 2, 0xEE);
    ASSERT_TRUE(WriteParticleStreams(uvList.data(), uvBlock.data(), 12, true, params, s, prepared, slots, false));
    EXPECT_EQ(slots[6], uvBlock.data());
    for (size_t p = 0; p < 2; ++p)
    {
        EXPECT_EQ(Read(uvBlock, 12 * p), 0.0f);
        EXPECT_EQ(Read(uvBlock, 12 * p + 4), 0.0f);
        EXPECT_EQ(Read(uvBlock, 12 * p + 8), s.startSize[0][p]);
    }

    LogCapture capture;
    // 40 bytes per particle are 4 short of what the list needs, so the call must fail as a whole,
    // log once and leave no slot set from the earlier calls.
    std::vector<uint8_t> small(40 * 2, 0xAA);
    EXPECT_FALSE(
        WriteParticleStreams(list.data(), small.data(), 40, true, params, s, prepared, slots, false));
    EXPECT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(small[0], 0xAA) << "nothing written into a block too small for its list";
    EXPECT_EQ(slots[16], nullptr);
}

// Arrays are indexed by corner record first and by SIMD lane, that is by particle, second. The
// corners run (u0, top), (u1, top), (u1, bottom), (u0, bottom).
TEST(ParticleSheetUVs, GridAndSpriteRectanglesWithTheirNextFrames)
{
    UVModule uv;
    ParticleFrameParams params;
    uv.enabled = true;
    uv.tilesX = 2;
    uv.tilesY = 2;
    // The tile values must be in params before the rectangles are computed, as the grid case takes
    // them from there.
    SetParticleSheetValues(params, ComputeParticleSheetValues(&uv));
    ParticleUV0Records uv0;
    ParticleUV1Records uv1;
    ParticleCornerRecordMap map;
    InitParticleQuadRecords(uv0, uv1, map);
    // The whole part of a position picks the frame and the fraction is the blend: 3.75 is frame 3
    // blended by 0.75. _mm_setr_ps puts its first argument into lane 0.
    ComputeSheetUVs(params, _mm_setr_ps(0.0f, 1.5f, 2.25f, 3.75f), 3u, uv, false, uv0, uv1);
    // _mm_store_ps needs 16-byte aligned targets. Each row is four floats, or 16 bytes, so
    // aligning the array aligns its rows too.
    alignas(16) float u[4][4], v[4][4], nu[4][4], nv[4][4], blend[4];
    for (int r = 0; r < 4; ++r)
    {
        _mm_store_ps(u[r], uv0.u[r]);
        _mm_store_ps(v[r], uv0.v[r]);
        _mm_store_ps(nu[r], uv1.u[r]);
        _mm_store_ps(nv[r], uv1.v[r]);
    }
    _mm_store_ps(blend, uv1.blend[0]);
    // Frame 3 (lane 3): column 1, row 1: u 0.5..1, v 0..0.5; record 0 is (u0, vTop).
    EXPECT_EQ(u[0][3], 0.5f);
    // v runs upwards while rows count downwards, so the top of row 1 of 2 is 1 - 0.5.
    EXPECT_EQ(v[0][3], 0.5f);
    EXPECT_EQ(u[2][3], 1.0f);
    EXPECT_EQ(v[2][3], 0.0f);
    EXPECT_EQ(u[0][1], 0.5f) << "frame 1 is the top row's second tile";
    EXPECT_EQ(v[0][1], 1.0f);
    // The next frame after the last lies one row below the sheet.
    EXPECT_EQ(nu[0][3], 0.0f);
    EXPECT_EQ(nv[0][3], 0.0f);
    // Frame 4 falls in column 0 of row 2, whose v runs from 0 down to -0.5. The grid does not wrap
    // back to frame 0, unlike the sprite list below.
    EXPECT_EQ(nv[3][3], -0.5f);
    EXPECT_EQ(blend[3], 0.75f);
    EXPECT_EQ(blend[2], 0.25f);

    // Sprites: the next frame after the last is frame 0; a frame past the table reads its last entry.
    uv.mode = kUVModeSpriteList;
    uv.spriteFrames.resize(2);
    // The rectangle is stored as uMin, vMin, uMax, vMax.
    uv.spriteFrames[0].uvRect = Vector4f(0.0f, 0.1f, 0.2f, 0.3f);
    uv.spriteFrames[1].uvRect = Vector4f(0.5f, 0.6f, 0.7f, 0.8f);
    InitParticleQuadRecords(uv0, uv1, map);
    // The four lanes take sprite 0, sprite 1, a frame past the end and a negative frame.
    ComputeSheetUVs(params, _mm_setr_ps(0.5f, 1.5f, 7.0f, -3.0f), 3u, uv, false, uv0, uv1);
    for (int r = 0; r < 4; ++r)
    {
        _mm_store_ps(u[r], uv0.u[r]);
        _mm_store_ps(v[r], uv0.v[r]);
        _mm_store_ps(nu[r], uv1.u[r]);
        _mm_store_ps(nv[r], uv1.v[r]);
    }
    EXPECT_EQ(u[0][0], 0.0f);
    EXPECT_EQ(v[0][0], 0.3f) << "record 0 is (uMin, vMax)";
    EXPECT_EQ(u[1][1], 0.7f);
    EXPECT_EQ(nu[1][0], 0.7f) << "the next of sprite 0 is sprite 1";
    EXPECT_EQ(nu[1][1], 0.2f) << "the next of the last sprite is sprite 0";
    EXPECT_EQ(u[1][2], 0.7f) << "frame 7 clamps to the last sprite";
    EXPECT_EQ(u[1][3], 0.2f) << "a negative frame clamps to the first";

    // Skip-next keeps the next-frame records.
    ParticleUV1Records untouched;
    InitParticleQuadRecords(uv0, untouched, map);
    ComputeSheetUVs(params, _mm_set1_ps(1.0f), 3u, uv, true, uv0, untouched);
    _mm_store_ps(nu[0], untouched.u[1]);
    // This is the value set by the initialisation. Had the next frame been written, record 1 would
    // hold 0.2, the uMax of sprite 0 that follows sprite 1.
    EXPECT_EQ(nu[0][0], 1.0f);
}
} // namespace
