/*
 * Turns a list of particle vertex streams into a vertex layout and fills quad vertices to match
 * it. A vertex is a fixed front (identifiers 0 to 3) followed by a copy of its particle's block,
 * which holds the other streams. BuildParticleVertexLayout settles sizes, channels and key;
 * WriteParticleStreams fills the blocks with the values a whole particle shares and notes in the
 * slots where the corner streams lie. ComputeSheetUVs prepares texture records for four particles,
 * and WriteQuadCorners joins them with the group's corners, completing the block before each copy.
 * Slots and blocks must therefore be ready before quads are written, except for the fixed 36-byte
 * layout, which uses neither.
 */
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ParticleSystem/ParticleFrameParams.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/modules/UVModule.h"
#include "Runtime/ParticleSystem/modules/VelocityLaneMath.h"
#include "Runtime/Utilities/HashFunctions.h"

namespace
{
constexpr uint8_t kEnd = uint8_t(ParticleSystemVertexStream::kStreamListEnd);
constexpr char kUnexpectedStream[] = "Unexpected Particle System vertex stream (%d)";

// Components of identifiers 0 to 44.
constexpr uint8_t kStreamComponents[kParticleVertexStreamIdCount] = {
    3, 3, 4, 1,             // position, normal, tangent, colour (four bytes)
    2, 2, 2, 2,             // UV0 to UV3
    1, 1, 3, 1,             // frame blend, frame index, centre, corner index
    1, 2, 3,                // size
    1, 3, 1, 3,             // rotation, rotation speed
    3, 1, 1, 1,             // velocity, speed, normalized age, inverse start lifetime
    1, 2, 3, 4, 1, 2, 3, 4, // fixed and age random
    1, 2, 3, 4, 1, 2, 3, 4, // custom A and B
    1, 2, 3, 1, 2, 3,       // noise totals and latest
};

// The channel format words of the fixed streams.
constexpr uint16_t kFixedFormatWords[4] = {0x0300, 0x0300, 0x0400, 0x0402};
// Bytes of the same four streams: three, three and four floats, then the four colour bytes. They
// must agree with what WriteQuadCorners puts in front of the block.
constexpr uint16_t kFixedSizes[4] = {12, 12, 16, 4};
// Texture coordinate n is declared in channel 4 + n, with n held at 7, so no channel above 11 is
// used.
constexpr int kFirstTexCoordChannel = 4;
constexpr int kLastTexCoordIndex = 7;

bool IsUVStream(uint8_t id)
{
    // The range tests here and below rely on the identifiers of a family being consecutive;
    // BuildEffectiveList also counts up from kUV0.
    return id >= uint8_t(ParticleSystemVertexStream::kUV0) && id <= uint8_t(ParticleSystemVertexStream::kUV3);
}

bool IsNoiseTotal(uint8_t id)
{
    return id >= uint8_t(ParticleSystemVertexStream::kNoiseTotalX) &&
           id <= uint8_t(ParticleSystemVertexStream::kNoiseTotalXYZ);
}

bool IsNoiseLatest(uint8_t id)
{
    return id >= uint8_t(ParticleSystemVertexStream::kNoiseLatestX) &&
           id <= uint8_t(ParticleSystemVertexStream::kNoiseLatestXYZ);
}

// The identifiers of a list: at most 45, up to the end marker.
int ListLength(const uint8_t* list)
{
    int n = 0;
    // The bound is tested before the element is read, so a list of 45 entries without a marker is
    // not read past its end.
    while (n < kParticleVertexStreamIdCount && list[n] != kEnd)
        ++n;
    return n;
}

// False for mesh particles without a mesh: the list stays all zeros and nothing is packed.
bool BuildEffectiveList(const ParticleStreamListSource& source, ParticleVertexLayout& layout)
{
    uint8_t* list = layout.streams;
    int n = 0;
    auto push = [&](ParticleSystemVertexStream id) { list[n++] = uint8_t(id); };
    // A custom list wins over the render mode and the mesh, so it is used even when there is no
    // mesh. It is copied as it stands; identifiers out of range are dealt with when the layout is
    // walked.
    if (source.useCustomVertexStreams && source.customStreams != nullptr)
    {
        const int length = ListLength(source.customStreams);
        std::memcpy(list, source.customStreams, size_t(length));
        n = length;
        list[n] = kEnd;
        return true;
    }
    // Only mode 4 goes on to the mesh cases; the others share one list, which packs to 12 + 12 + 4
    // + 8 = 36 bytes, the size of the fixed layout in WriteQuadCorners.
    if (source.renderMode != 4)
    {
        push(ParticleSystemVertexStream::kPosition);
        push(ParticleSystemVertexStream::kNormal);
        push(ParticleSystemVertexStream::kVertexColor);
        push(ParticleSystemVertexStream::kUV0);
        list[n] = kEnd;
        return true;
    }
    if (!source.hasMesh)
        return false;
    const int uvSets = std::clamp(source.meshUVSets, 0, 4);
    if (source.instancedMesh)
    {
        push(ParticleSystemVertexStream::kPosition);
        push(ParticleSystemVertexStream::kVertexColor);
        push(ParticleSystemVertexStream::kFrameIndex);
        list[n] = kEnd;
        // This list has no UV streams for the layout walk to count, so the number of sets is
        // stored directly.
        layout.uvSetCount = uint16_t(uvSets);
        return true;
    }
    push(ParticleSystemVertexStream::kPosition);
    if (source.meshHasNormals)
        push(ParticleSystemVertexStream::kNormal);
    if (source.meshHasTangents)
        push(ParticleSystemVertexStream::kTangent);
    push(ParticleSystemVertexStream::kVertexColor);
    for (int set = 0; set < uvSets; ++set)
        list[n++] = uint8_t(uint8_t(ParticleSystemVertexStream::kUV0) + set);
    // The marker must follow the last entry, since every walk over the list stops at it.
    list[n] = kEnd;
    // A mesh's second UV set goes into the fixed part as four floats.
    if (uvSets >= 2)
        layout.fixedSize = uint16_t(layout.fixedSize + 8);
    return true;
}

// The source arrays of one particle stream and how their values are made.
enum class StreamValue
{
    // Component j comes from arrays[j]; a null array gives zeros.
    kCopy,
    kScaled,
    // The frame position times the frame count, fraction kept; 0 without frame positions.
    kFrameIndex,
    kFrameBlend,
    // Hashed from the particle's seed alone, so it stays the same while the seed does.
    kFixedRandom,
    // Hashed from the seed plus an age term, so it changes as the particle ages.
    kAgeRandom,
};

struct StreamSource
{
    // One array per component. The scaled and age random kinds read arrays[0] without a null test,
    // so it must be set for them.
    const float* arrays[4] = {nullptr, nullptr, nullptr, nullptr};
    StreamValue value = StreamValue::kCopy;
    float scale = 1.0f;
};

// Lets an attribute that the storage does not keep at present read as zeros through a null array.
const float* ArrayOrNull(const ParticleFloatArray& array, bool present)
{
    return present ? array.data() : nullptr;
}

// Chooses the arrays and the value kind for one per-particle stream. Optional attributes become
// null arrays, which WriteParticleStream turns into zeros. More arrays may be set than the stream
// has components, because the writer reads only as many as the component table says.
StreamSource GetStreamSource(uint8_t id, bool rotation3D, const ParticleStorage& particles,
                             const PreparedParticleData& prepared, size_t count)
{
    using S = ParticleSystemVertexStream;
    StreamSource source;
    // Without a separate current size the start size stands in for it.
    const ParticleFloatArray* sizes = particles.usesSize ? particles.size : particles.startSize;
    const bool rotationXY = rotation3D && particles.uses3DRotation;
    // Frame positions prepared for fewer particles than are to be written are ignored as a whole,
    // which keeps the later reads inside the array.
    const float* frames =
        prepared.framePositions != nullptr && prepared.count >= count ? prepared.framePositions : nullptr;
    switch (S(id))
    {
        case S::kFrameBlend:
        case S::kFrameIndex:
            source.arrays[0] = frames;
            source.value = S(id) == S::kFrameBlend ? StreamValue::kFrameBlend : StreamValue::kFrameIndex;
            break;
        case S::kSizeX:
        case S::kSizeXY:
        case S::kSizeXYZ:
            source.arrays[0] = sizes[0].data();
            // With uniform size the single axis is repeated, so a size of 2 is written as (2, 2,
            // 2).
            source.arrays[1] = particles.uses3DSize ? sizes[1].data() : sizes[0].data();
            source.arrays[2] = particles.uses3DSize ? sizes[2].data() : sizes[0].data();
            break;
        case S::kRotationZ:
            source.arrays[0] = particles.rotation[2].data();
            break;
        case S::kRotationXYZ:
            // X and Y rotation need both the caller's request and storage that keeps three axes;
            // otherwise they are zero and only Z carries a value.
            source.arrays[0] = ArrayOrNull(particles.rotation[0], rotationXY);
            source.arrays[1] = ArrayOrNull(particles.rotation[1], rotationXY);
            source.arrays[2] = particles.rotation[2].data();
            break;
        case S::kRotationSpeedZ:
            source.arrays[0] = ArrayOrNull(particles.rotationalSpeed[2], particles.usesRotationalSpeed);
            break;
        case S::kRotationSpeedXYZ:
            source.arrays[0] =
                ArrayOrNull(particles.rotationalSpeed[0], rotationXY && particles.usesRotationalSpeed);
            source.arrays[1] =
                ArrayOrNull(particles.rotationalSpeed[1], rotationXY && particles.usesRotationalSpeed);
            source.arrays[2] = ArrayOrNull(particles.rotationalSpeed[2], particles.usesRotationalSpeed);
            break;
        case S::kNormalizedAge:
            source.arrays[0] = particles.agePercent.data();
            source.value = StreamValue::kScaled;
            // Age is stored as a percentage, so 50 becomes 0.5.
            source.scale = 0.01f;
            break;
        case S::kInverseStartLifetime:
            source.arrays[0] = particles.invStartLifetime.data();
            break;
        case S::kFixedRandomX:
        case S::kFixedRandomXY:
        case S::kFixedRandomXYZ:
        case S::kFixedRandomXYZW:
            source.value = StreamValue::kFixedRandom;
            break;
        case S::kAgeRandomX:
        case S::kAgeRandomXY:
        case S::kAgeRandomXYZ:
        case S::kAgeRandomXYZW:
            source.arrays[0] = particles.agePercent.data();
            source.value = StreamValue::kAgeRandom;
            break;
        default:
        {
            const bool customA = id >= uint8_t(S::kCustomAX) && id <= uint8_t(S::kCustomAXYZW);
            const bool customB = id >= uint8_t(S::kCustomBX) && id <= uint8_t(S::kCustomBXYZW);
            // The custom data and noise families differ only in which arrays they read. Noise has
            // three axes, hence the c < 3 tests. An identifier in none of these ranges keeps null
            // arrays and would be written as zeros.
            for (int c = 0; c < 4; ++c)
            {
                if (customA)
                    source.arrays[c] = ArrayOrNull(particles.customData[0][c], particles.usesCustomData[0]);
                else if (customB)
                    source.arrays[c] = ArrayOrNull(particles.customData[1][c], particles.usesCustomData[1]);
                else if (IsNoiseTotal(id) && c < 3)
                    source.arrays[c] = ArrayOrNull(particles.noiseSum[c], particles.usesNoiseSum);
                else if (IsNoiseLatest(id) && c < 3)
                    source.arrays[c] = ArrayOrNull(particles.noiseImpulse[c], particles.usesNoiseImpulse);
            }
            break;
        }
    }
    return source;
}

// The age term of the age random streams: age percentage × 100000, truncated (0 for a value no
// integer holds).
uint32_t AgeRandomTerm(float agePercent)
{
    const float scaled = agePercent * 100000.0f;
    // The negated test also sends NaN to 0. float(INT_MAX) rounds up to 2^31, so the comparison
    // has to be strict for the conversion to stay defined.
    if (!(scaled > float(INT_MIN) && scaled < float(INT_MAX)))
        return 0u;
    return uint32_t(int32_t(scaled));
}

// Mixes x into 23 bits and scales them by about 1 / 8388607, giving 0 to 1 with both ends
// possible. The last term has only 13 bits, so it cannot push h past 0x7FFFFF. For x = 0, h is
// 0x4AC516 and the result about 0.584.
float StreamRandom(uint32_t x)
{
    const uint32_t t = x ^ (x << 11);
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t h = ((w ^ t ^ (t >> 8)) & 0x7FFFFFu) ^ (w >> 19);
    return float(h) * 1.1920930376e-07f;
}

// Added to the particle's seed for both random kinds, so an age random stream equals the fixed one
// while its age term is 0. Changing it changes the random values of all particles.
constexpr uint32_t kStreamRandomOffset = 0x3FB09A55u;

// Writes one stream for count particles. base is the stream's place in particle 0's block, and
// each further particle lies stride bytes on, so the other streams in the block are left
// untouched.
void WriteParticleStream(const StreamSource& source, int components, uint8_t* base, size_t stride,
                         size_t count, const ParticleStorage& particles, float frameCount)
{
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t p = 0; p < count; ++p)
    {
        float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        switch (source.value)
        {
            case StreamValue::kCopy:
                for (int j = 0; j < components; ++j)
                    values[j] = source.arrays[j] != nullptr ? source.arrays[j][p] : 0.0f;
                break;
            case StreamValue::kScaled:
                values[0] = source.arrays[0][p] * source.scale;
                break;
            case StreamValue::kFrameIndex:
            case StreamValue::kFrameBlend:
                if (source.arrays[0] != nullptr)
                {
                    // A position of 0.3 on a sheet of 16 frames gives 4.8: the index stream gets
                    // 4.8, not 4, and the blend stream gets 0.8.
                    const float frame = source.arrays[0][p] * frameCount;
                    values[0] = source.value == StreamValue::kFrameIndex ? frame : frame - std::trunc(frame);
                }
                break;
            case StreamValue::kFixedRandom:
            case StreamValue::kAgeRandom:
            {
                uint32_t x = seeds[p] + kStreamRandomOffset;
                if (source.value == StreamValue::kAgeRandom)
                    x += AgeRandomTerm(source.arrays[0][p]);
                // Component j hashes x + j, so the first component is the same whichever width of
                // the stream is listed. The unsigned sum may wrap.
                for (int j = 0; j < components; ++j)
                    values[j] = StreamRandom(x + uint32_t(j));
                break;
            }
        }
        std::memcpy(base + p * stride, values, size_t(components) * sizeof(float));
    }
}

// Bytes one identifier takes in the block.
size_t StreamBlockBytes(uint8_t id, bool instancedUV)
{
    // Fixed streams sit in front of the block and unknown identifiers are skipped by the writer,
    // so neither takes room here. WriteParticleStreams advances its offset by this same function,
    // which keeps the size check and the placement in step.
    if (id < 4 || id >= kParticleVertexStreamIdCount)
        return 0;
    if (IsUVStream(id))
        return instancedUV ? 0 : 8;
    return 4u * kStreamComponents[id];
}

__m128 LaneFloor(__m128 v)
{
    // Conversion truncates towards zero, so one is taken off where the result lies above the
    // input: -1.5 becomes -1, then -2. Values outside the 32-bit integer range are not floored
    // correctly.
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
}

__m128i LaneFloorInt(__m128 v)
{
    const __m128i t = _mm_cvttps_epi32(v);
    // The comparison mask is -1 as an integer, so adding it lowers just the lanes that were
    // truncated upwards.
    const __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(t), v);
    return _mm_add_epi32(t, _mm_castps_si128(above));
}

void GridRecords(__m128 g, __m128 invColumns, __m128 columns, __m128 width, __m128 height, __m128* u,
                 __m128* v)
{
    // The row is not limited to the sheet: in the same 4 by 2 example frame 8 is row 2, exactly
    // one unit of v below frame 0.
    const __m128 row = LaneFloor(_mm_mul_ps(g, invColumns));
    const __m128 column = _mm_sub_ps(g, _mm_mul_ps(row, columns));
    const __m128 u0 = _mm_mul_ps(column, width);
    const __m128 u1 = _mm_add_ps(u0, width);
    const __m128 top = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(row, height));
    const __m128 bottom = _mm_sub_ps(top, height);
    u[0] = u0;
    v[0] = top;
    u[1] = u1;
    v[1] = top;
    u[2] = u1;
    v[2] = bottom;
    u[3] = u0;
    v[3] = bottom;
}

// Does the same from a list of rectangles, one lane at a time because each lane may name another
// sprite. An empty list gives zeros.
void SpriteRecords(const int32_t (&index)[4], const UVModule& uv, __m128* u, __m128* v)
{
    alignas(16) float lanes[4][4]; // record, then lane: u and v below
    alignas(16) float laneV[4][4];
    const size_t spriteCount = uv.spriteFrames.size();
    for (int l = 0; l < 4; ++l)
    {
        float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (spriteCount != 0)
        {
            // An index outside the list takes the nearest end: with 4 sprites, -3 reads sprite 0
            // and 9 reads sprite 3. The 64-bit type keeps the count and a negative index
            // comparable.
            const size_t e = size_t(std::clamp<int64_t>(index[l], 0, int64_t(spriteCount) - 1));
            const Vector4f& r = uv.spriteFrames[e].uvRect;
            rect[0] = r.x;
            rect[1] = r.y;
            rect[2] = r.z;
            rect[3] = r.w;
        }
        lanes[0][l] = rect[0];
        laneV[0][l] = rect[3];
        lanes[1][l] = rect[2];
        laneV[1][l] = rect[3];
        lanes[2][l] = rect[2];
        laneV[2][l] = rect[1];
        lanes[3][l] = rect[0];
        laneV[3][l] = rect[1];
    }
    for (int r = 0; r < 4; ++r)
    {
        u[r] = _mm_load_ps(lanes[r]);
        v[r] = _mm_load_ps(laneV[r]);
    }
}

void StoreLanes(__m128 v, float* out)
{
    _mm_storeu_ps(out, v);
}

// Lanes of a vector spilled to memory for access by particle; the alignment is what the aligned
// stores in Store need.
struct StoredVector
{
    alignas(16) float x[4];
    alignas(16) float y[4];
    alignas(16) float z[4];
};

void Store(const ParticleLaneVector& v, StoredVector& out)
{
    _mm_store_ps(out.x, v.x);
    _mm_store_ps(out.y, v.y);
    _mm_store_ps(out.z, v.z);
}

void Put3(uint8_t*& cursor, float x, float y, float z)
{
    const float values[3] = {x, y, z};
    // Copied as bytes because the cursor need not be aligned for floats: strides follow from
    // whatever streams are listed.
    std::memcpy(cursor, values, sizeof(values));
    cursor += sizeof(values);
}

// Position 12, normal 12, colour 4 and one UV pair 8.
constexpr size_t kFixedVertexBytes = 36;

// Per lane, the record the map names (0 to 3; other values give 0).
__m128 SelectRecord(const __m128 (&records)[4], __m128i map)
{
    // At most one comparison matches in a lane, so joining the masked records with OR yields that
    // record unchanged.
    __m128 out = _mm_setzero_ps();
    for (int r = 0; r < 4; ++r)
        out =
            _mm_or_ps(out, _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(map, _mm_set1_epi32(r))), records[r]));
    return out;
}

// Unlike Put3 this does not advance anything: it writes to a stream's place in the block, not to
// the vertex.
void Put2(uint8_t* at, float x, float y)
{
    const float values[2] = {x, y};
    std::memcpy(at, values, sizeof(values));
}
} // namespace

int ParticleStreamComponents(uint8_t id)
{
    return id < kParticleVertexStreamIdCount ? kStreamComponents[id] : 0;
}

// Tells who writes a stream: fixed ones go straight into the vertex, corner ones are filled by
// WriteQuadCorners through the slots, and particle ones are written once by WriteParticleStreams.
// An identifier of 45 or more also yields kParticle, so callers have to reject it first.
ParticleStreamKind GetParticleStreamKind(uint8_t id)
{
    using S = ParticleSystemVertexStream;
    if (id < 4)
        return ParticleStreamKind::kFixed;
    if (IsUVStream(id) || id == uint8_t(S::kCenter) || id == uint8_t(S::kCornerIndex) ||
        id == uint8_t(S::kVelocity) || id == uint8_t(S::kSpeed))
        return ParticleStreamKind::kCorner;
    return ParticleStreamKind::kParticle;
}

void BuildParticleVertexLayout(const ParticleStreamListSource& source, ParticleVertexLayout& layout)
{
    // The reset has to come first: the sizes below are added up from their defaults, and the key
    // covers the whole list array, so the bytes behind the marker must match between equal lists.
    layout = ParticleVertexLayout();
    if (!BuildEffectiveList(source, layout))
    {
        layout.key = HashStringBytes(reinterpret_cast<const char*>(layout.streams), kParticleStreamListBytes);
        return;
    }

    const bool custom = source.useCustomVertexStreams;
    const bool instanced = source.instancedMesh;
    // Float components collected but not yet given a channel; texCoord is the texture coordinate
    // the next channel will be.
    int waiting = 0;
    int texCoord = 0;
    auto declare = [&](int components)
    {
        const int channel = kFirstTexCoordChannel + std::min(texCoord, kLastTexCoordIndex);
        // The high byte is the component count and the low byte, 0 here, the format, as
        // GetParticleVertexChannelFormats splits them.
        layout.formatWords[channel] = uint16_t(components << 8);
        layout.channelMask |= 1u << channel;
    };
    const uint8_t* list = layout.streams;
    for (int e = 0; e < kParticleVertexStreamIdCount && list[e] != kEnd; ++e)
    {
        const uint8_t id = list[e];
        if (id >= kParticleVertexStreamIdCount)
        {
            ErrorStringMsg(kUnexpectedStream, int(id));
            continue;
        }
        if (id < 4)
        {
            layout.fixedSize = uint16_t(layout.fixedSize + kFixedSizes[id]);
            layout.formatWords[id] = kFixedFormatWords[id];
            layout.channelMask |= 1u << id;
            continue;
        }
        if (IsUVStream(id))
        {
            layout.customSize = uint16_t(layout.customSize + 8);
            ++layout.uvSetCount;
            // Custom streams are packed four floats to a channel, while in the built-in lists a UV
            // set counts as four and so closes a channel of its own. Custom UV0, normalized age
            // and velocity give 2, 3, then 6: one channel of four is declared, two floats wait,
            // and the end of the list declares a channel of two. The custom size is 8 + 4 + 12 =
            // 24 bytes.
            waiting += custom ? 2 : 4;
        }
        else
        {
            // Recorded before the instanced case leaves the loop, so the noise wishes of an
            // instanced list are kept too.
            layout.wantsNoiseTotals |= IsNoiseTotal(id);
            layout.wantsNoiseLatest |= IsNoiseLatest(id);
            // With an instanced mesh, streams other than the UV sets add neither bytes nor
            // channels to the vertex.
            if (instanced)
                continue;
            const int c = kStreamComponents[id];
            layout.customSize = uint16_t(layout.customSize + 4 * c);
            waiting += custom ? c : 4;
        }
        // At most 3 components wait before an entry and an entry adds at most 4, so one channel
        // per entry is enough.
        if (waiting >= 4)
        {
            // The second set of a built-in mesh list is declared with four floats; the 8 bytes
            // BuildEffectiveList added to the fixed size pay for the extra two. With two sets the
            // channels take 8 + 16 = 24 bytes, matching 16 custom bytes plus those 8.
            const bool second = std::min(texCoord, kLastTexCoordIndex) == 1;
            declare(custom || second ? 4 : 2);
            waiting -= 4;
            ++texCoord;
        }
    }
    // Only a custom list can leave a remainder, since the built-in ones count in fours.
    if (waiting > 0)
        declare(waiting);
    layout.stride = uint16_t(layout.fixedSize + layout.customSize);
    layout.key = HashStringBytes(reinterpret_cast<const char*>(layout.streams), kParticleStreamListBytes);
}

void GetParticleVertexChannelFormats(const ParticleVertexLayout& layout,
                                     ChannelFormat (&out)[kVertexChannelCount])
{
    for (int c = 0; c < int(kVertexChannelCount); ++c)
    {
        // Channels the layout does not use are reset as well, so nothing stays from an earlier use
        // of the array.
        out[c] = ChannelFormat();
        if (c < kParticleLayoutChannels && (layout.channelMask & (1u << c)) != 0)
        {
            out[c].format = VertexFormat(layout.formatWords[c] & 0xFF);
            out[c].dimension = uint8_t(layout.formatWords[c] >> 8);
        }
    }
}

// Sums what the list needs per particle; UV0, centre and speed make 8 + 12 + 4 = 24 bytes. Fixed
// streams add nothing.
size_t ParticleStreamBlockBytes(const uint8_t* list, bool instancedUV)
{
    size_t bytes = 0;
    for (int e = 0; e < kParticleVertexStreamIdCount && list[e] != kEnd; ++e)
        bytes += StreamBlockBytes(list[e], instancedUV);
    return bytes;
}

bool WriteParticleStreams(const uint8_t* list, uint8_t* blockBase, size_t blockStride, bool rotation3D,
                          const ParticleFrameParams& sheetParams, const ParticleStorage& particles,
                          const PreparedParticleData& prepared, ParticleStreamSlots& slots, bool instancedUV)
{
    // A null slot is how WriteQuadCorners knows a stream is absent, so old pointers must go first.
    // After a failure all slots stay null.
    std::fill(std::begin(slots), std::end(slots), nullptr);
    const size_t needed = ParticleStreamBlockBytes(list, instancedUV);
    // Checked before anything is written. A larger stride is accepted, but the bytes behind the
    // last stream are not set here. A null base fails even when the list needs no room.
    if (needed > blockStride || blockBase == nullptr)
    {
        ErrorStringMsg("A particle stream block of %zu bytes cannot hold its stream list's %zu bytes",
                       blockStride, needed);
        return false;
    }
    const size_t count = particles.GetParticleCount();
    using S = ParticleSystemVertexStream;
    size_t offset = 0;
    for (int e = 0; e < kParticleVertexStreamIdCount && list[e] != kEnd; ++e)
    {
        const uint8_t id = list[e];
        if (id >= kParticleVertexStreamIdCount)
        {
            ErrorStringMsg(kUnexpectedStream, int(id));
            continue;
        }
        switch (GetParticleStreamKind(id))
        {
            case ParticleStreamKind::kFixed:
                // Serves only as a sign that the stream is wanted; its values go into the vertex,
                // never through this pointer.
                slots[id] = blockBase;
                break;
            case ParticleStreamKind::kCorner:
                if (IsUVStream(id) && instancedUV)
                {
                    // Here too the slot just marks presence, because the UV set has no room of its
                    // own in the block and the offset stays put.
                    slots[id] = blockBase;
                    break;
                }
                // The address is that of particle 0; WriteQuadCorners adds the particle's index
                // times the stride.
                slots[id] = blockBase + offset;
                // No quad writes the third and fourth UV sets: they hold zeros.
                if (id == uint8_t(S::kUV2) || id == uint8_t(S::kUV3))
                    for (size_t p = 0; p < count; ++p)
                        std::memset(blockBase + offset + p * blockStride, 0, 8);
                offset += StreamBlockBytes(id, instancedUV);
                break;
            case ParticleStreamKind::kParticle:
            {
                const StreamSource source = GetStreamSource(id, rotation3D, particles, prepared, count);
                WriteParticleStream(source, kStreamComponents[id], blockBase + offset, blockStride, count,
                                    particles, sheetParams.totalFrames);
                offset += StreamBlockBytes(id, instancedUV);
                break;
            }
        }
    }
    return true;
}

// Sets the full texture for both UV sets and pairs corner c with record c. ComputeSheetUVs leaves
// alone what its flags do not ask for, so these values remain in use wherever no sheet applies.
void InitParticleQuadRecords(ParticleUV0Records& uv0, ParticleUV1Records& uv1, ParticleCornerRecordMap& map)
{
    static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static constexpr float kV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (int r = 0; r < 4; ++r)
    {
        uv0.u[r] = uv1.u[r] = _mm_set1_ps(kU[r]);
        uv0.v[r] = uv1.v[r] = _mm_set1_ps(kV[r]);
        uv1.blend[r] = uv1.frame[r] = _mm_setzero_ps();
        map.record[r] = _mm_set1_epi32(r);
    }
}

void ComputeSheetUVs(const ParticleFrameParams& sheetParams, __m128 frames, uint32_t flags,
                     const UVModule& uv, bool skipNext, ParticleUV0Records& uv0, ParticleUV1Records& uv1)
{
    const bool sprites = uv.mode == kUVModeSpriteList;
    const float columnsValue = float(sheetParams.sheetWord & kParticleSheetTileMask);
    // The word never holds 0 columns; should it, every frame falls into row 0.
    const __m128 columns = _mm_set1_ps(columnsValue);
    const __m128 invColumns = _mm_set1_ps(columnsValue > 0.0f ? 1.0f / columnsValue : 0.0f);
    const __m128 width = _mm_set1_ps(sheetParams.invTilesX);
    const __m128 height = _mm_set1_ps(sheetParams.invTilesY);
    const __m128 g = LaneFloor(frames);
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), LaneFloorInt(frames));

    // The two flags are independent, and a set that is not requested keeps the caller's records.
    if ((flags & kSheetUVCurrentFrame) != 0)
    {
        if (sprites)
            SpriteRecords(index, uv, uv0.u, uv0.v);
        else
            GridRecords(g, invColumns, columns, width, height, uv0.u, uv0.v);
    }
    if ((flags & kSheetUVNextFrame) != 0 && !skipNext)
    {
        if (sprites)
        {
            const int64_t spriteCount = int64_t(uv.spriteFrames.size());
            int32_t next[4];
            for (int l = 0; l < 4; ++l)
            {
                const int64_t n = int64_t(index[l]) + 1;
                // The sprite list wraps: after sprite 3 of 4 comes sprite 0. Adding in 64 bits
                // avoids overflow at the largest index.
                next[l] = n >= spriteCount ? 0 : int32_t(n);
            }
            SpriteRecords(next, uv, uv1.u, uv1.v);
        }
        else
        {
            GridRecords(_mm_add_ps(g, _mm_set1_ps(1.0f)), invColumns, columns, width, height, uv1.u, uv1.v);
        }
        // The fraction of the frame position: 4.8 blends 0.8 of the way to the next frame. The
        // frame record keeps the unfloored 4.8.
        const __m128 blend = _mm_sub_ps(frames, g);
        for (int r = 0; r < 4; ++r)
        {
            uv1.blend[r] = blend;
            uv1.frame[r] = frames;
        }
    }
}

// Writes the quads of four particles, 16 vertices ordered by particle and then by corner, and
// advances cursor past them. All four lanes are written even if the last group has fewer
// particles, so the destination needs room for the full 16.
void WriteQuadCorners(const ParticleQuadCornerSetup& setup, size_t first, const ParticleQuadGroup& group,
                      const ParticleUV0Records& uv0, const ParticleUV1Records& uv1,
                      const ParticleCornerRecordMap& map, uint8_t*& cursor)
{
    // Corner normals: the base normal bent towards each corner's edge direction.
    ParticleLaneVector n0 = group.edge0;
    ParticleLaneVector n1 = group.edge1;
    LaneNormalizeOrZero(n0.x, n0.y, n0.z);
    LaneNormalizeOrZero(n1.x, n1.y, n1.z);
    const __m128 bend = _mm_set1_ps(setup.normalBend);
    const __m128 base[3] = {_mm_set1_ps(setup.baseNormal[0]), _mm_set1_ps(setup.baseNormal[1]),
                            _mm_set1_ps(setup.baseNormal[2])};
    auto bent = [&](const ParticleLaneVector& n, float sign)
    {
        const __m128 b = _mm_mul_ps(bend, _mm_set1_ps(sign));
        return ParticleLaneVector{_mm_add_ps(base[0], _mm_mul_ps(b, n.x)),
                                  _mm_add_ps(base[1], _mm_mul_ps(b, n.y)),
                                  _mm_add_ps(base[2], _mm_mul_ps(b, n.z))};
    };
    // Opposite corners bend in opposite directions. With base (0, 0, -1), bend 0.5 and n0 (1, 0,
    // 0), corner 0 gets (0.5, 0, -1) and corner 2 gets (-0.5, 0, -1). The result is not normalised
    // again, and a zero edge leaves the base normal.
    const ParticleLaneVector bentNormals[4] = {bent(n0, 1.0f), bent(n1, 1.0f), bent(n0, -1.0f),
                                               bent(n1, -1.0f)};
    auto particleIndex = [&](int lane) -> size_t
    {
        const size_t entry = first + size_t(lane);
        // The sort table holds two words per entry, the particle index first: entry 3 reads
        // element 6.
        const size_t p = setup.sortTable != nullptr ? size_t(setup.sortTable[2 * entry]) : entry;
        // Surplus lanes of the last group fall back to particle 0 instead of reading past the
        // arrays.
        return p < setup.indexLimit ? p : 0;
    };
    static constexpr uint32_t kNoColor = 0;

    if (setup.fixedLayout)
    {
        // Four lanes at a time: each corner's lanes are transposed into two vertex rows,
        // (position, normal x) and (normal y, normal z, colour, u), with v after them.
        alignas(16) uint32_t colorBits[4] = {0, 0, 0, 0};
        if (setup.colors != nullptr)
            for (int l = 0; l < 4; ++l)
                colorBits[l] = setup.colors[particleIndex(l)];
        // The colour bits travel as floats only to join the transpose; loads, shuffles and stores
        // do not alter them.
        const __m128 colors = _mm_load_ps(reinterpret_cast<const float*>(colorBits));
        for (int c = 0; c < 4; ++c)
        {
            __m128 a0 = group.corners[c].x, a1 = group.corners[c].y, a2 = group.corners[c].z;
            __m128 a3 = bentNormals[c].x;
            __m128 b0 = bentNormals[c].y, b1 = bentNormals[c].z, b2 = colors;
            __m128 b3 = SelectRecord(uv0.u, map.record[c]);
            alignas(16) float v[4];
            _mm_store_ps(v, SelectRecord(uv0.v, map.record[c]));
            _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
            _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
            const __m128 rowsA[4] = {a0, a1, a2, a3};
            const __m128 rowsB[4] = {b0, b1, b2, b3};
            for (int l = 0; l < 4; ++l)
            {
                // Lane 2, corner 1 is vertex 9, at byte 324. The two 16-byte stores and the 4
                // bytes of v fill exactly 36, so no store reaches into the next vertex.
                uint8_t* vertex = cursor + size_t(4 * l + c) * kFixedVertexBytes;
                _mm_storeu_ps(reinterpret_cast<float*>(vertex), rowsA[l]);
                _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), rowsB[l]);
                std::memcpy(vertex + 32, &v[l], 4);
            }
        }
        cursor += 16 * kFixedVertexBytes;
        return;
    }

    StoredVector corners[4], normals[4];
    for (int c = 0; c < 4; ++c)
    {
        Store(group.corners[c], corners[c]);
        Store(bentNormals[c], normals[c]);
    }
    alignas(16) float u0[4][4], v0[4][4], u1[4][4], v1[4][4];
    alignas(16) int32_t records[4][4];
    for (int r = 0; r < 4; ++r)
    {
        StoreLanes(uv0.u[r], u0[r]);
        StoreLanes(uv0.v[r], v0[r]);
        StoreLanes(uv1.u[r], u1[r]);
        StoreLanes(uv1.v[r], v1[r]);
        _mm_store_si128(reinterpret_cast<__m128i*>(records[r]), map.record[r]);
    }
    // The mask keeps the index inside the four records; 5 would read record 1, whereas
    // SelectRecord in the fixed layout gives 0.
    auto record = [&](int corner, int lane) { return size_t(records[corner][lane] & 3); };

    const ParticleStreamSlots& slots = *setup.slots;
    using S = ParticleSystemVertexStream;
    auto slot = [&](S id) { return slots[size_t(id)]; };
    // The tangent along the first edge, shared by the particle's corners.
    ParticleLaneVector tangent{_mm_sub_ps(group.corners[1].x, group.corners[0].x),
                               _mm_sub_ps(group.corners[1].y, group.corners[0].y),
                               _mm_sub_ps(group.corners[1].z, group.corners[0].z)};
    LaneNormalizeOrZero(tangent.x, tangent.y, tangent.z);
    StoredVector tangents;
    Store(tangent, tangents);
    StoredVector centers, velocities;
    alignas(16) float speeds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Store(group.centers, centers);
    // The transform is skipped when neither stream is listed; velocities then stays unset and is
    // not read below.
    if (slot(S::kVelocity) != nullptr || slot(S::kSpeed) != nullptr)
    {
        const float* m = setup.simulationToWorld;
        const ParticleLaneVector& v = group.velocities;
        auto row = [&](int r)
        {
            // The matrix is three columns of three, so row r takes elements r, 3 + r and 6 + r.
            // Speed is measured after the transform and so includes its scale.
            return _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r]), v.x), _mm_mul_ps(_mm_set1_ps(m[3 + r]), v.y)),
                _mm_mul_ps(_mm_set1_ps(m[6 + r]), v.z));
        };
        const ParticleLaneVector world{row(0), row(1), row(2)};
        Store(world, velocities);
        const __m128 squared =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(world.x, world.x), _mm_mul_ps(world.y, world.y)),
                       _mm_mul_ps(world.z, world.z));
        _mm_store_ps(speeds, _mm_sqrt_ps(squared));
    }
    const size_t stride = setup.blockStride;
    for (int l = 0; l < 4; ++l)
    {
        const size_t p = particleIndex(l);
        // Blocks are addressed by particle index, not by drawing order, because
        // WriteParticleStreams filled them in storage order.
        const size_t at = p * stride;
        // Centre, velocity and speed are the same for all four corners, so they are stored once,
        // before the corner loop starts copying the block.
        if (uint8_t* s = slot(S::kCenter))
        {
            uint8_t* to = s + at;
            Put3(to, centers.x[l], centers.y[l], centers.z[l]);
        }
        if (uint8_t* s = slot(S::kVelocity))
        {
            uint8_t* to = s + at;
            Put3(to, velocities.x[l], velocities.y[l], velocities.z[l]);
        }
        if (uint8_t* s = slot(S::kSpeed))
            std::memcpy(s + at, &speeds[l], 4);
        const uint32_t* color = setup.colors != nullptr ? setup.colors + p : &kNoColor;
        for (int c = 0; c < 4; ++c)
        {
            // The front is always position, normal, tangent, colour, whatever order the list names
            // them in; only the streams in the block follow the list's order.
            Put3(cursor, corners[c].x[l], corners[c].y[l], corners[c].z[l]);
            if (slot(S::kNormal) != nullptr)
                Put3(cursor, normals[c].x[l], normals[c].y[l], normals[c].z[l]);
            if (slot(S::kTangent) != nullptr)
            {
                const float t[4] = {tangents.x[l], tangents.y[l], tangents.z[l], -1.0f};
                std::memcpy(cursor, t, sizeof(t));
                cursor += sizeof(t);
            }
            if (slot(S::kVertexColor) != nullptr)
            {
                std::memcpy(cursor, color, 4);
                cursor += 4;
            }
            // Without a block the vertex ends after its fixed part.
            if (stride == 0)
                continue;
            const size_t r = record(c, l);
            if (uint8_t* s = slot(S::kUV0))
                Put2(s + at, u0[r][l], v0[r][l]);
            if (uint8_t* s = slot(S::kUV1))
                Put2(s + at, u1[r][l], v1[r][l]);
            if (uint8_t* s = slot(S::kCornerIndex))
            {
                const float corner = float(c);
                std::memcpy(s + at, &corner, 4);
            }
            // The copy must come after the corner values are stored: the next corner overwrites
            // the same places in the block, so each vertex takes its copy in between.
            std::memcpy(cursor, setup.blockBase + at, stride);
            cursor += stride;
        }
    }
}
