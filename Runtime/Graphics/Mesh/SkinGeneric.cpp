/*
 * Skins a stream of vertex records on the CPU with SSE, moving position and optionally normal and
 * tangent by a per-vertex blend of bone matrices and copying the rest of the record. SkinGeneric
 * picks the channel set, looks up one of nine template instantiations by bone count and channels,
 * checks the stride and runs it. The routine handles the last vertex apart from the others,
 * because the fast path reads and writes a little past the data it needs.
 */
#include "Runtime/Graphics/Mesh/SkinGeneric.h"

#include <cstring>

#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SkinningVectorMath.h"
#include "Runtime/Logging/LogAssert.h"

using namespace SkinningVectorMath;

namespace
{
constexpr int kGenericPrefetchDistance = 256;
// Largest record the last-vertex detour copies (a stream stride is one byte).
constexpr size_t kMaxGenericStride = 256;

// One record: the channels through the blended matrix with 16-byte accesses, the rest of the record
// copied. Reads up to 4 bytes past a 12-byte item and writes 4 bytes past the skinned channels,
// which the caller keeps inside its arrays.
template <int Channels>
inline void SkinRecord(const __m128 (&b)[4], const uint8_t* source, uint8_t* destination, uint32_t stride)
{
    constexpr uint32_t skinned = SkinVertexSize(SkinChannels(Channels));
    const float* in = reinterpret_cast<const float*>(source);
    float* out = reinterpret_cast<float*>(destination);
    const __m128 position = TransformPoint(b, _mm_loadu_ps(in));
    __m128 normal = _mm_setzero_ps();
    __m128 tangent = _mm_setzero_ps();
    if constexpr (Channels != int(SkinChannels::kPosition))
        normal = TransformDirection(b, _mm_loadu_ps(in + 3));
    if constexpr (Channels == int(SkinChannels::kPositionNormalTangent))
    {
        const __m128 tangentIn = _mm_loadu_ps(in + 6);
        tangent = KeepW(TransformDirection(b, tangentIn), tangentIn);
    }
    // The stores go in ascending order because a 16-byte store of a 12-byte vector spills into the
    // next float: the normal's store at float 3 overwrites the position's spill, and the tangent's
    // at float 6 overwrites the normal's.
    _mm_storeu_ps(out, position);
    if constexpr (Channels != int(SkinChannels::kPosition))
        _mm_storeu_ps(out + 3, normal);
    if constexpr (Channels == int(SkinChannels::kPositionNormalTangent))
        _mm_storeu_ps(out + 6, tangent);
    // The rest of the record after the stores, so it also mends the 4 bytes they spilled into it.
    if (stride > skinned)
        std::memcpy(destination + skinned, source + skinned, stride - skinned);
}

template <int Bones, int Channels>
void SkinGenericRoutine(const Matrix4x4f* matrices, const uint8_t* source, uint8_t* destination,
                        const void* influences, uint32_t vertexCount, uint32_t stride)
{
    // The code after the loop handles a last vertex, so there must be one.
    if (vertexCount == 0)
        return;
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    constexpr size_t influenceSize = InfluenceSize<Bones>();
    __m128 b[4];
    // Stops before the last vertex. With a stride of 12, a position store spills 4 bytes into the
    // next record, which the next pass overwrites; after the last record there may be no room.
    for (uint32_t v = 0; v + 1 < vertexCount; ++v)
    {
        // Near the end this address can lie past the source; a prefetch is a hint and does not
        // fault.
        _mm_prefetch(reinterpret_cast<const char*>(source + kGenericPrefetchDistance), _MM_HINT_T0);
        BlendMatrix<Bones>(matrices, influence, b);
        SkinRecord<Channels>(b, source, destination, stride);
        source += stride;
        destination += stride;
        influence += influenceSize;
    }
    BlendMatrix<Bones>(matrices, influence, b);
    if constexpr (Bones == 1 && Channels == int(SkinChannels::kPosition))
    {
        // Exact 12-byte accesses.
        const float* in = reinterpret_cast<const float*>(source);
        // Loads x and y as 8 bytes and z as 4, with the fourth lane 0; the stores below split the
        // result the same way.
        const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in)));
        const __m128 position = TransformPoint(b, _mm_movelh_ps(xy, _mm_load_ss(in + 2)));
        float* out = reinterpret_cast<float*>(destination);
        _mm_storel_pi(reinterpret_cast<__m64*>(out), position);
        _mm_store_ss(out + 2, _mm_movehl_ps(position, position));
        if (stride > 12)
            std::memcpy(destination + 12, source + 12, stride - 12);
    }
    else
    {
        // The 16 extra bytes keep the wide reads and writes of SkinRecord inside these buffers
        // even at the largest stride, and exactly stride bytes go back. Zeroing the input gives
        // the lane read past a 12-byte record a defined value.
        alignas(16) uint8_t in[kMaxGenericStride + 16] = {};
        alignas(16) uint8_t out[kMaxGenericStride + 16];
        std::memcpy(in, source, stride);
        SkinRecord<Channels>(b, in, out, stride);
        std::memcpy(destination, out, stride);
    }
}
} // namespace

#define SKIN_GENERIC_ROUTINE(name, bones, channels)                                                          \
    void name(const Matrix4x4f* m, const uint8_t* s, uint8_t* d, const void* i, uint32_t n, uint32_t stride) \
    {                                                                                                        \
        SkinGenericRoutine<bones, int(SkinChannels::channels)>(m, s, d, i, n, stride);                       \
    }
SKIN_GENERIC_ROUTINE(SkinGenericPosition1, 1, kPosition)
SKIN_GENERIC_ROUTINE(SkinGenericPosition2, 2, kPosition)
SKIN_GENERIC_ROUTINE(SkinGenericPosition4, 4, kPosition)
SKIN_GENERIC_ROUTINE(SkinGenericPositionNormal1, 1, kPositionNormal)
SKIN_GENERIC_ROUTINE(SkinGenericPositionNormal2, 2, kPositionNormal)
SKIN_GENERIC_ROUTINE(SkinGenericPositionNormal4, 4, kPositionNormal)
SKIN_GENERIC_ROUTINE(SkinGenericPositionNormalTangent1, 1, kPositionNormalTangent)
SKIN_GENERIC_ROUTINE(SkinGenericPositionNormalTangent2, 2, kPositionNormalTangent)
SKIN_GENERIC_ROUTINE(SkinGenericPositionNormalTangent4, 4, kPositionNormalTangent)
#undef SKIN_GENERIC_ROUTINE

SkinGenericFunc GetSkinGenericRoutine(int bonesPerVertex, SkinChannels channels)
{
    // Rows follow SkinBonesTableRow (1, 2 and 4 bones) and columns the numeric value of
    // SkinChannels, so both orders must stay in step with them.
    static constexpr SkinGenericFunc kRoutines[3][kSkinChannelsCount] = {
        {SkinGenericPosition1, SkinGenericPositionNormal1, SkinGenericPositionNormalTangent1},
        {SkinGenericPosition2, SkinGenericPositionNormal2, SkinGenericPositionNormalTangent2},
        {SkinGenericPosition4, SkinGenericPositionNormal4, SkinGenericPositionNormalTangent4},
    };
    const int row = SkinBonesTableRow(bonesPerVertex);
    const int column = int(channels);
    if (row < 0 || column < 0 || column >= kSkinChannelsCount)
        return nullptr;
    return kRoutines[row][column];
}

SkinChannels SkinGenericChannels(bool hasNormals, bool hasTangents)
{
    // Tangents without normals are not skinned; they travel with the copied rest of the record.
    if (!hasNormals)
        return SkinChannels::kPosition;
    return hasTangents ? SkinChannels::kPositionNormalTangent : SkinChannels::kPositionNormal;
}

void SkinGeneric(const SkinJobRecord& record)
{
    SkinGeneric(record, record.sourceVertices);
}

// Takes the source separately so a caller can substitute other vertices, which must match the
// record's stride and count. A missing routine or an empty job returns without touching the
// destination.
void SkinGeneric(const SkinJobRecord& record, const void* sourceVertices)
{
    const SkinChannels channels = SkinGenericChannels(record.hasNormals != 0, record.hasTangents != 0);
    const SkinGenericFunc routine = GetSkinGenericRoutine(record.bonesPerVertex, channels);
    if (routine == nullptr || record.vertexCount == 0)
        return;
    // The lower bound makes room for the skinned channels in each record; the upper one matches
    // the stack buffers used for the last vertex.
    if (record.sourceStride < SkinVertexSize(channels) || record.sourceStride > kMaxGenericStride)
    {
        ErrorStringMsg("Skinning: a vertex stride of %u bytes does not hold the skinned channels (%u bytes).",
                       record.sourceStride, SkinVertexSize(channels));
        return;
    }
    routine(record.poseMatrices, static_cast<const uint8_t*>(sourceVertices),
            static_cast<uint8_t*>(record.destination), record.influences, record.vertexCount,
            record.sourceStride);
}
