/*
 * Converts a mesh between full vertex and index data and a set of packed bit vectors. Compress
 * brings the vertex channels to floats, packs them, and drops what can be rebuilt: the z of
 * normals and tangents becomes a sign, and a fourth bone weight is implied by the other three.
 * Decompress has IsValid check the vector sizes against each other, decodes indices, signs and
 * skin into temporaries, and then resizes the mesh and fills its channels. The vertex count
 * follows from the positions, and both directions must agree on the order of texture coordinates
 * and on the weight encoding.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// A full weight is 31 steps, so a stored weight fits in five bits; a vertex's weights are complete
// once their steps add up to this.
constexpr uint32_t kWeightSteps = 31;
constexpr uint32_t kTexCoordCount = 8;
constexpr VertexChannel kTexCoords[kTexCoordCount] = {
    VertexChannel::kTexCoord0, VertexChannel::kTexCoord1, VertexChannel::kTexCoord2,
    VertexChannel::kTexCoord3, VertexChannel::kTexCoord4, VertexChannel::kTexCoord5,
    VertexChannel::kTexCoord6, VertexChannel::kTexCoord7,
};

// Each set has four bits of uvInfo: bit 2 says the set is present and the low two bits hold its
// dimension less one. A nibble of 6 is a three-component set, and a nibble of 0 is an absent one
// (dimension 0).
uint32_t StoredUVDimension(uint32_t uvInfo, uint32_t set)
{
    const uint32_t bits = (uvInfo >> (4 * set)) & 0xFu;
    return (bits & 4u) != 0 ? (bits & 3u) + 1u : 0u;
}

// Copied bytewise because an element's address comes from a byte pointer and stride, with no
// promise of float alignment.
float ReadFloat(const uint8_t* at)
{
    float v;
    std::memcpy(&v, at, 4);
    return v;
}

void WriteFloat(uint8_t* at, float v)
{
    std::memcpy(at, &v, 4);
}

uint8_t FloatToColorByte(float v)
{
    // NaN fails the comparison and becomes 0. After the clamp, adding 0.5 rounds to the nearest
    // step, so 0.5 gives 128 and 1 gives 255.
    v = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    return uint8_t(v * 255.0f + 0.5f);
}

// One component of a vertex element as a float: normalized formats by their range (the signed ones
// clamped at -1), integer formats by value. Only the formats without a float conversion in the
// vertex data's copy come here.
float DecodeComponent(const uint8_t* at, VertexFormat format)
{
    switch (format)
    {
        case VertexFormat::kUNorm16:
        {
            uint16_t v;
            std::memcpy(&v, at, 2);
            return float(v) / 65535.0f;
        }
        case VertexFormat::kSNorm16:
        {
            int16_t v;
            std::memcpy(&v, at, 2);
            // The lowest code, -32768, would divide to slightly below -1; the clamp makes it equal
            // to -32767.
            return std::max(float(v) / 32767.0f, -1.0f);
        }
        case VertexFormat::kUInt8:
            return float(at[0]);
        case VertexFormat::kSInt8:
            return float(int8_t(at[0]));
        case VertexFormat::kUInt16:
        {
            uint16_t v;
            std::memcpy(&v, at, 2);
            return float(v);
        }
        case VertexFormat::kSInt16:
        {
            int16_t v;
            std::memcpy(&v, at, 2);
            return float(v);
        }
        case VertexFormat::kUInt32:
        {
            uint32_t v;
            std::memcpy(&v, at, 4);
            return float(v);
        }
        case VertexFormat::kSInt32:
        {
            int32_t v;
            std::memcpy(&v, at, 4);
            return float(v);
        }
        default:
            return 0.0f;
    }
}

// Bytes from one component to the next within an element, for the formats DecodeComponent handles;
// its 32-bit integers take the default.
uint32_t ComponentSize(VertexFormat format)
{
    switch (format)
    {
        case VertexFormat::kUInt8:
        case VertexFormat::kSInt8:
            return 1;
        case VertexFormat::kUNorm16:
        case VertexFormat::kSNorm16:
        case VertexFormat::kUInt16:
        case VertexFormat::kSInt16:
            return 2;
        default:
            return 4;
    }
}

// The float dimension a compressed channel is read in: positions and normals 3, tangents and colours
// 4, texture coordinates their own.
uint32_t CompressedDimension(VertexChannel channel, uint32_t own)
{
    switch (channel)
    {
        case VertexChannel::kPosition:
        case VertexChannel::kNormal:
            return 3;
        case VertexChannel::kTangent:
        case VertexChannel::kColor:
            return 4;
        default:
            return own;
    }
}

// z from x and y of a unit vector; a quantised pair outside the unit circle is normalized in the plane.
void RestoreZ(float& x, float& y, float& z, bool positive)
{
    // The pair (0.6, 0) gives z = 0.8. Quantisation can push a pair out of the circle: (0.8, 0.8)
    // leaves 1 - 1.28 below zero, so it is scaled to about (0.707, 0.707) with z = 0. The length
    // exceeds 1 in that case, so the division cannot be by zero.
    const float z2 = 1.0f - x * x - y * y;
    if (z2 >= 0.0f)
    {
        z = std::sqrt(z2);
    }
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    if (!positive)
        z = -z;
}

// The weight walk: per vertex, weights of w/31 with their bones until the sum reaches 31, or three
// weights below it and a fourth of what is left. False when it runs past either list.
bool DecodeWeights(const dynamic_array<uint32_t>& weights, const dynamic_array<uint32_t>& bones,
                   uint32_t vertexCount, CompressedMeshSkin& skin)
{
    // A failed resize shows only as a wrong size, hence the comparison that follows. Slots the
    // walk does not reach keep the zeros filled in below.
    skin.weights.resize(size_t(vertexCount) * 4);
    skin.boneIndices.resize(size_t(vertexCount) * 4);
    if (skin.weights.size() != size_t(vertexCount) * 4 || skin.boneIndices.size() != size_t(vertexCount) * 4)
        return false;
    std::fill(skin.weights.begin(), skin.weights.end(), 0.0f);
    std::fill(skin.boneIndices.begin(), skin.boneIndices.end(), 0);
    // The two lists need separate cursors: a vertex with a fourth bone takes four bone entries but
    // only three weight entries.
    size_t w = 0, b = 0;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        float* weight = &skin.weights[size_t(v) * 4];
        int32_t* bone = &skin.boneIndices[size_t(v) * 4];
        uint32_t sum = 0;
        for (uint32_t j = 0; j < 3; ++j)
        {
            if (w >= weights.size() || b >= bones.size())
                return false;
            const uint32_t value = weights[w++];
            weight[j] = float(double(value) / kWeightSteps);
            bone[j] = int32_t(bones[b++]);
            sum += value;
            // Entries 20 and 11 end the vertex after two slots, and a single 31 ends it after one.
            // The next entry then belongs to the next vertex, so a sum that fell short in the
            // encoder would shift everything after it.
            if (sum >= kWeightSteps)
                break;
            // Reached only while the sum is still below 31. Entries 12, 9 and 6 add up to 27, so
            // the fourth weight is 4/31 and only its bone is read from the lists.
            if (j == 2)
            {
                if (b >= bones.size())
                    return false;
                weight[3] = float(double(kWeightSteps - sum) / kWeightSteps);
                bone[3] = int32_t(bones[b++]);
            }
        }
    }
    return true;
}

// Unpacks a whole vector into an array of matching size; false when the array cannot be allocated
// or the unpacking fails.
bool UnpackInts32(const PackedBitVectorInt& vector, dynamic_array<uint32_t>& out)
{
    out.resize(vector.m_NumItems);
    return out.size() == vector.m_NumItems && UnpackInts(vector, out.data());
}
} // namespace

void CompressedMesh::Reset()
{
    *this = CompressedMesh();
}

// This object is empty after any failure: it is reset first, only locals are written until the
// vertex copy has succeeded, and later failures reset it again at the end.
bool CompressedMesh::Compress(const SharedMeshData& mesh, const CompressedMeshSkinSource& skin,
                              const MeshCompressionSettings& settings)
{
    Reset();
    const VertexData& original = mesh.vertexData;
    if (!original.IsConsistent())
    {
        ErrorString("CompressedMesh: the mesh's vertex data is damaged; nothing was compressed");
        return false;
    }
    const uint32_t n = original.GetVertexCount();
    // A count of 0 means the mesh has no skin; otherwise there must be one record for each vertex,
    // since the packing loop below runs over the vertices.
    if (skin.count != 0 && (skin.count != n || skin.weights == nullptr || skin.boneIndices == nullptr))
    {
        ErrorString("CompressedMesh: the bone weights do not match the vertices; nothing was compressed");
        return false;
    }

    // The index buffer is measured in bytes and packed as 16-bit values, so the limit below
    // applies to those values.
    const size_t indexValues = mesh.indexBuffer.size() / 2;
    if (n > kMaxCompressedMeshVertices || indexValues > kMaxCompressedMeshIndexValues)
    {
        ErrorStringMsg(
            "CompressedMesh: %u vertices and %zu 16-bit index values are more than a compressed mesh "
            "holds (%u and %u); nothing was compressed",
            n, indexValues, kMaxCompressedMeshVertices, kMaxCompressedMeshIndexValues);
        return false;
    }

    // Every compressed channel as floats, whatever the mesh stores: the vertex data's copy converts
    // what it can into one stream; a channel in a format it has no float conversion for (16-bit
    // normalized or integer data) is converted here into an array of its own. Components past the
    // stored dimension read 0, a colour's alpha and a tangent's w 1.
    uint32_t floatChannels = 0;
    uint32_t presentChannels = 0;
    VertexChannelFormats formats;
    GetChannelFormats(original, formats);
    // The dimension stays 0 unless the loop below converts the channel, and channelFloats and
    // channelDimension use that to choose between this array and the vertex copy.
    struct OwnChannel
    {
        dynamic_array<float> values{kMemTempAlloc};
        uint32_t dimension = 0;
    } own[uint32_t(VertexChannel::kTexCoord7) + 1];
    for (uint32_t c = 0; c <= uint32_t(VertexChannel::kTexCoord7); ++c)
    {
        const VertexChannel channel = VertexChannel(c);
        if (!original.HasChannel(channel))
            continue;
        presentChannels |= 1u << c;
        const VertexFormat format = formats[c].format;
        // These channels are left to CopyWithLayout, which is told through floatChannels to take
        // just them.
        if (format == VertexFormat::kFloat || IsVertexFormatConversionSupported(format, VertexFormat::kFloat))
        {
            floatChannels |= 1u << c;
            continue;
        }
        uint32_t sourceStride = 0;
        const uint8_t* source = original.GetChannelPointer(channel, sourceStride);
        const uint32_t stored = formats[c].dimension;
        const uint32_t dimension = CompressedDimension(channel, stored);
        OwnChannel& target = own[c];
        target.values.resize(size_t(n) * dimension);
        // A null source is acceptable only without vertices, when the loop below never reads it.
        if ((n != 0 && source == nullptr) || target.values.size() != size_t(n) * dimension)
        {
            ErrorString("CompressedMesh: out of memory while compressing the mesh");
            return false;
        }
        target.dimension = dimension;
        const uint32_t size = ComponentSize(format);
        const bool lastIsOne = channel == VertexChannel::kColor || channel == VertexChannel::kTangent;
        // A two-component kUNorm16 colour becomes (r, g, 0, 1), while a four-component normal
        // loses its fourth component because dimension is 3. Texture coordinates are never padded,
        // as their dimension is the stored one.
        for (uint32_t v = 0; v < n; ++v)
            for (uint32_t k = 0; k < dimension; ++k)
                target.values[size_t(v) * dimension + k] =
                    k < stored ? DecodeComponent(source + size_t(v) * sourceStride + k * size, format)
                               : (lastIsOne && k == 3 ? 1.0f : 0.0f);
    }
    // The vertex count travels as the positions' count: without them nothing else would read back.
    if (n != 0 && (presentChannels & VertexChannelBit(VertexChannel::kPosition)) == 0)
    {
        ErrorString("CompressedMesh: the mesh's vertices have no float positions; nothing was compressed");
        return false;
    }
    // The copy must produce the same dimensions CompressedDimension gives the converted channels.
    // Texture coordinates change only their format and keep the dimension read from the mesh.
    formats[size_t(VertexChannel::kPosition)] = {VertexFormat::kFloat, 3};
    formats[size_t(VertexChannel::kNormal)] = {VertexFormat::kFloat, 3};
    formats[size_t(VertexChannel::kTangent)] = {VertexFormat::kFloat, 4};
    formats[size_t(VertexChannel::kColor)] = {VertexFormat::kFloat, 4};
    for (VertexChannel uv : kTexCoords)
        formats[size_t(uv)].format = VertexFormat::kFloat;
    VertexData vertices(kMemTempAlloc);
    if (!vertices.CopyWithLayout(0, original, floatChannels, kStreamsSingle, formats))
        return false;
    // A channel's floats and their stride, from the copy or from its own array.
    auto channelFloats = [&](VertexChannel channel, uint32_t& stride) -> const uint8_t*
    {
        // The result is null for an absent channel, and also for a converted one without vertices,
        // so callers test the pointer before packing.
        const OwnChannel& mine = own[size_t(channel)];
        if (mine.dimension != 0)
        {
            stride = mine.dimension * 4;
            return n != 0 ? reinterpret_cast<const uint8_t*>(mine.values.data()) : nullptr;
        }
        return vertices.GetChannelPointer(channel, stride);
    };
    auto channelDimension = [&](VertexChannel channel)
    {
        const OwnChannel& mine = own[size_t(channel)];
        return mine.dimension != 0 ? mine.dimension : uint32_t(vertices.GetChannel(channel).Dimension());
    };

    bool ok = true;
    uint32_t stride = 0;
    if (const uint8_t* positions = channelFloats(VertexChannel::kPosition, stride))
        ok = ok && PackFloats(m_Vertices, positions, 3, stride, n, settings.positions, false);

    // Copying the bytes into a typed array gives PackInts properly aligned 16-bit values.
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize(indexValues);
    ok = ok && indices.size() == indexValues;
    if (ok && indexValues != 0)
    {
        std::memcpy(indices.data(), mesh.indexBuffer.data(), indexValues * 2);
        ok = PackInts(m_Triangles, indices.data(), uint32_t(indexValues));
    }

    // Every present coordinate set in order, each for all vertices, packed as one run.
    dynamic_array<float> uvs(kMemTempAlloc);
    for (uint32_t set = 0; ok && set < kTexCoordCount; ++set)
    {
        const uint8_t* at = channelFloats(kTexCoords[set], stride);
        if (at == nullptr)
            continue;
        const uint32_t dimension = channelDimension(kTexCoords[set]);
        // With set 0 of two components and set 1 of four, the nibbles are 5 and 7 and m_UVInfo
        // becomes 0x75. For 100 vertices m_UV then holds 200 floats of set 0 followed by 400 of
        // set 1; Decompress depends on this order.
        m_UVInfo |= (4u | (dimension - 1u)) << (4 * set);
        for (uint32_t v = 0; v < n; ++v)
            for (uint32_t c = 0; c < dimension; ++c)
                uvs.push_back(ReadFloat(at + size_t(v) * stride + c * 4));
    }
    // The packer takes a 32-bit item count, so the size is checked before it is narrowed.
    if (ok && !uvs.empty())
        ok = uvs.size() <= UINT32_MAX &&
             PackFloats(m_UV, uvs.data(), 1, 4, uint32_t(uvs.size()), settings.textureCoordinates, true);

    dynamic_array<uint32_t> signs(kMemTempAlloc);
    if (const uint8_t* normals = channelFloats(VertexChannel::kNormal, stride); ok && normals)
    {
        // Only x and y are packed; the stride steps over z. RestoreZ assumes unit length, so a
        // normal of (0, 0, 2) comes back as (0, 0, 1).
        ok = PackFloats(m_Normals, normals, 2, stride, n, settings.normalsAndTangents, false);
        signs.resize(n);
        // The z component sits 8 bytes into the element. A z of exactly 0 gets sign 0, the same as
        // a negative one.
        for (uint32_t v = 0; ok && v < n; ++v)
            signs[v] = ReadFloat(normals + size_t(v) * stride + 8) > 0.0f ? 1u : 0u;
        ok = ok && signs.size() == n && PackInts(m_NormalSigns, signs.data(), n);
    }
    if (const uint8_t* tangents = channelFloats(VertexChannel::kTangent, stride); ok && tangents)
    {
        ok = PackFloats(m_Tangents, tangents, 2, stride, n, settings.normalsAndTangents, false);
        // Two signs per vertex, z then w. Only the sign of w survives, so it decodes as 1 or -1
        // whatever its size was.
        signs.resize(size_t(n) * 2);
        for (uint32_t v = 0; ok && v < n; ++v)
        {
            signs[size_t(v) * 2] = ReadFloat(tangents + size_t(v) * stride + 8) > 0.0f ? 1u : 0u;
            signs[size_t(v) * 2 + 1] = ReadFloat(tangents + size_t(v) * stride + 12) > 0.0f ? 1u : 0u;
        }
        ok = ok && signs.size() == size_t(n) * 2 && PackInts(m_TangentSigns, signs.data(), n * 2);
    }
    if (const uint8_t* colors = channelFloats(VertexChannel::kColor, stride); ok && colors)
        ok = PackFloats(m_FloatColors, colors, 4, stride, n, settings.colors, false);

    if (ok && skin.count != 0)
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
        {
            // The stride is in bytes and shared by both arrays, so weights and indices can lie in
            // one record such as BoneWeights4.
            const float* weight = reinterpret_cast<const float*>(
                reinterpret_cast<const uint8_t*>(skin.weights) + v * skin.stride);
            const int32_t* bone = reinterpret_cast<const int32_t*>(
                reinterpret_cast<const uint8_t*>(skin.boneIndices) + v * skin.stride);
            // Weights up to the last non-zero one of slots 1 to 3.
            uint32_t k = 1;
            // Zero weights before the last non-zero one are still written, which keeps each later
            // weight in its own slot.
            for (uint32_t j = 1; j < 4; ++j)
                if (weight[j] != 0.0f)
                    k = j + 1;
            uint32_t sum = 0, written = 0;
            // Stops under the same conditions as DecodeWeights: three weights written, or a sum of
            // at least 31. The first pass always runs, so every vertex writes at least one weight
            // and one bone.
            for (uint32_t i = 0; i < k && written < 3 && sum < kWeightSteps; ++i, ++written)
            {
                const float scaled = weight[i] * float(kWeightSteps);
                // Negative and NaN weights count as 0, weights above 1 as 1.
                const uint32_t w = scaled >= 0.0f ? uint32_t(std::min(scaled, float(kWeightSteps))) : 0u;
                weights.push_back(w);
                bones.push_back(uint32_t(bone[i]));
                sum += w;
            }
            // Conversion truncates, so the sum can fall short. Weights 0.5, 0.3 and 0.2 give 15, 9
            // and 6, which is 30, and the last is raised to 7 so that the decoder stops there.
            // With four weights 0.4, 0.3, 0.2 and 0.1 the steps 12, 9 and 6 are left alone and
            // only the fourth bone is added, its weight being the missing 4. A vertex whose
            // weights are all 0 ends up with 31 on its first bone.
            if (k == 4 && sum < kWeightSteps)
                bones.push_back(uint32_t(bone[3]));
            else if (k < 4 && sum < kWeightSteps)
                weights.back() += kWeightSteps - sum;
        }
        ok = weights.size() <= UINT32_MAX && bones.size() <= UINT32_MAX &&
             PackInts(m_Weights, weights.data(), uint32_t(weights.size())) &&
             PackInts(m_BoneIndices, bones.data(), uint32_t(bones.size()));
    }
    // Some vectors may already be packed at this point; the reset keeps a partial mesh from being
    // stored.
    if (!ok)
    {
        ErrorString("CompressedMesh: out of memory while compressing the mesh");
        Reset();
    }
    return ok;
}

bool CompressedMesh::IsValid() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    // Held in 64 bits so that the products with n in the comparisons below cannot wrap.
    const uint64_t n = m_Vertices.m_NumItems / 3;
    if (n > kMaxCompressedMeshVertices || m_Triangles.m_NumItems > kMaxCompressedMeshIndexValues)
        return false;
    // Decompress indexes the signs by vertex, so a sign vector of another length would be read out
    // of range.
    if (!m_Normals.IsEmpty() && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (!m_Tangents.IsEmpty() && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (!m_FloatColors.IsEmpty() && m_FloatColors.m_NumItems != 4 * n)
        return false;
    // The coordinate sets "m_UVInfo" names make up "m_UV"; without it, there is at least one set of two.
    uint64_t uvItems = 0;
    for (uint32_t set = 0; set < kTexCoordCount; ++set)
        uvItems += n * StoredUVDimension(m_UVInfo, set);
    // A m_UVInfo of 0x75 with 100 vertices requires exactly 600 items.
    if (m_UVInfo != 0 && uvItems != m_UV.m_NumItems)
        return false;
    if (m_UVInfo == 0 && !m_UV.IsEmpty() && m_UV.m_NumItems < 2 * n)
        return false;
    // Each vertex takes at least one weight of the walk.
    if (!m_Weights.IsEmpty() && (m_Weights.m_NumItems < n || m_BoneIndices.m_NumItems < n))
        return false;
    // The counts above only agree with each other; this last step has each vector check itself
    // before anything is allocated or unpacked from it.
    return m_Vertices.IsValid() && m_UV.IsValid() && m_Normals.IsValid() && m_Tangents.IsValid() &&
           m_Weights.IsValid() && m_NormalSigns.IsValid() && m_TangentSigns.IsValid() &&
           m_FloatColors.IsValid() && m_BoneIndices.IsValid() && m_Triangles.IsValid();
}

bool CompressedMesh::Decompress(SharedMeshData& mesh, CompressedMeshSkin& skin,
                                const VertexStreamsLayout& streams) const
{
    // The caller's skin is emptied up front, so after a failure, or for a mesh without weights, it
    // holds nothing from an earlier use.
    skin.weights.clear();
    skin.boneIndices.clear();
    if (!IsValid())
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    const uint32_t n = GetVertexCount();

    // Everything that can fail is decoded before the mesh changes.
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize(m_Triangles.m_NumItems);
    bool ok = indices.size() == m_Triangles.m_NumItems && UnpackInts(m_Triangles, indices.data());
    dynamic_array<uint32_t> normalSigns(kMemTempAlloc), tangentSigns(kMemTempAlloc);
    if (ok && !m_Normals.IsEmpty())
        ok = UnpackInts32(m_NormalSigns, normalSigns);
    if (ok && !m_Tangents.IsEmpty())
        ok = UnpackInts32(m_TangentSigns, tangentSigns);
    // Kept apart from the caller's skin until the end, so a walk that fails halfway leaves no
    // partial weights there.
    CompressedMeshSkin decodedSkin;
    if (ok && !m_Weights.IsEmpty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        ok = UnpackInts32(m_Weights, weights) && UnpackInts32(m_BoneIndices, bones) &&
             DecodeWeights(weights, bones, n, decodedSkin);
    }
    if (!ok)
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }

    VertexChannelFormats formats;
    // Channels start from the default formats; only the texture coordinates and, when needed, the
    // colours are changed below.
    std::copy(std::begin(kDefaultChannelFormats), std::end(kDefaultChannelFormats), std::begin(formats));
    uint32_t mask = 0;
    if (!m_Vertices.IsEmpty())
        mask |= VertexChannelBit(VertexChannel::kPosition);
    if (!m_Normals.IsEmpty())
        mask |= VertexChannelBit(VertexChannel::kNormal);
    uint32_t uvDimensions[kTexCoordCount] = {};
    if (m_UVInfo != 0)
    {
        for (uint32_t set = 0; set < kTexCoordCount; ++set)
            uvDimensions[set] = StoredUVDimension(m_UVInfo, set);
    }
    else if (!m_UV.IsEmpty())
    {
        // Without m_UVInfo the dimensions follow from the item count: 100 vertices with 400 items
        // have two sets of two, and any other count is read as one set of two. The 64-bit factor
        // keeps the product from wrapping.
        uvDimensions[0] = 2;
        if (m_UV.m_NumItems == 4ull * n)
            uvDimensions[1] = 2;
    }
    for (uint32_t set = 0; set < kTexCoordCount; ++set)
    {
        if (uvDimensions[set] == 0)
            continue;
        mask |= VertexChannelBit(kTexCoords[set]);
        formats[size_t(kTexCoords[set])] = {VertexFormat::kFloat, uint8_t(uvDimensions[set])};
    }
    if (!m_Tangents.IsEmpty())
        mask |= VertexChannelBit(VertexChannel::kTangent);
    // Start and start plus range are the bounds of the packed values. Colours within 0..1 go into
    // the default byte format; a range reaching 2.5, for example, needs float colours to avoid
    // being clamped.
    const bool floatColors =
        !m_FloatColors.IsEmpty() &&
        (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f);
    if (!m_FloatColors.IsEmpty())
    {
        mask |= VertexChannelBit(VertexChannel::kColor);
        if (floatColors)
            formats[size_t(VertexChannel::kColor)] = {VertexFormat::kFloat, 4};
    }
    if (!m_Weights.IsEmpty())
        mask |=
            VertexChannelBit(VertexChannel::kBlendWeight) | VertexChannelBit(VertexChannel::kBlendIndices);

    VertexData& vertices = mesh.vertexData;
    // The mask must be complete here, because the fill steps below find their channels by asking
    // the resized data for pointers.
    if (!vertices.Resize(n, mask, kAllVertexChannelsMask, streams, formats))
        return false;
    if (!mesh.indexBuffer.resize_uninitialized(indices.size() * 2))
    {
        ErrorString("CompressedMesh: cannot allocate the index buffer");
        return false;
    }
    if (!indices.empty())
        std::memcpy(mesh.indexBuffer.data(), indices.data(), indices.size() * 2);
    // The indices are already in place, and the remaining steps only fill vertices.
    if (n == 0)
        return true;

    uint32_t stride = 0;
    if (uint8_t* positions = vertices.GetChannelPointer(VertexChannel::kPosition, stride))
        UnpackFloats(m_Vertices, positions, 3, stride, 0, int(n));
    // The first m_UV item of the current set. It advances only past present sets, mirroring the
    // order in Compress: with 100 vertices and dimensions 2 and 4, set 0 starts at item 0 and set
    // 1 at 200.
    uint32_t item = 0;
    for (uint32_t set = 0; set < kTexCoordCount; ++set)
    {
        uint8_t* at = vertices.GetChannelPointer(kTexCoords[set], stride);
        if (at == nullptr)
            continue;
        UnpackFloats(m_UV, at, uvDimensions[set], stride, item, int(n));
        item += n * uvDimensions[set];
    }
    if (uint8_t* normals = vertices.GetChannelPointer(VertexChannel::kNormal, stride))
    {
        // Writes x and y of each element and leaves z for the loop, which also rewrites x and y
        // because RestoreZ may have rescaled them.
        UnpackFloats(m_Normals, normals, 2, stride, 0, int(n));
        for (uint32_t v = 0; v < n; ++v)
        {
            uint8_t* at = normals + size_t(v) * stride;
            float x = ReadFloat(at), y = ReadFloat(at + 4), z = 0.0f;
            RestoreZ(x, y, z, normalSigns[v] != 0);
            WriteFloat(at, x);
            WriteFloat(at + 4, y);
            WriteFloat(at + 8, z);
        }
    }
    if (uint8_t* tangents = vertices.GetChannelPointer(VertexChannel::kTangent, stride))
    {
        UnpackFloats(m_Tangents, tangents, 2, stride, 0, int(n));
        for (uint32_t v = 0; v < n; ++v)
        {
            uint8_t* at = tangents + size_t(v) * stride;
            float x = ReadFloat(at), y = ReadFloat(at + 4), z = 0.0f;
            // The signs are interleaved as Compress wrote them: z at 2v and w at 2v + 1.
            RestoreZ(x, y, z, tangentSigns[size_t(v) * 2] != 0);
            WriteFloat(at, x);
            WriteFloat(at + 4, y);
            WriteFloat(at + 8, z);
            WriteFloat(at + 12, tangentSigns[size_t(v) * 2 + 1] != 0 ? 1.0f : -1.0f);
        }
    }
    if (uint8_t* colors = vertices.GetChannelPointer(VertexChannel::kColor, stride))
    {
        if (floatColors)
        {
            UnpackFloats(m_FloatColors, colors, 4, stride, 0, int(n));
        }
        else
        {
            // The packed floats cannot be unpacked straight into byte colours, so they go through
            // a tight array of 16 bytes per vertex and are rounded one by one.
            dynamic_array<float> values(kMemTempAlloc);
            values.resize(size_t(n) * 4);
            if (values.size() == size_t(n) * 4 &&
                UnpackFloats(m_FloatColors, values.data(), 4, 16, 0, int(n)))
                for (uint32_t v = 0; v < n; ++v)
                    for (uint32_t c = 0; c < 4; ++c)
                        colors[size_t(v) * stride + c] = FloatToColorByte(values[size_t(v) * 4 + c]);
        }
    }
    if (!decodedSkin.weights.empty())
    {
        uint32_t weightStride = 0, indexStride = 0;
        // Both channels are requested in the exact format the 16-byte copies below write: four
        // floats and four 32-bit indices per vertex.
        uint8_t* weights =
            vertices.GetChannelPointer(VertexChannel::kBlendWeight, VertexFormat::kFloat, 4, weightStride);
        uint8_t* bones =
            vertices.GetChannelPointer(VertexChannel::kBlendIndices, VertexFormat::kUInt32, 4, indexStride);
        for (uint32_t v = 0; weights != nullptr && bones != nullptr && v < n; ++v)
        {
            std::memcpy(weights + size_t(v) * weightStride, &decodedSkin.weights[size_t(v) * 4], 16);
            std::memcpy(bones + size_t(v) * indexStride, &decodedSkin.boneIndices[size_t(v) * 4], 16);
        }
        // The caller gets the skin as separate arrays as well, whether or not the channel pointers
        // were available.
        skin.weights.swap(decodedSkin.weights);
        skin.boneIndices.swap(decodedSkin.boneIndices);
    }
    return true;
}
