/*
 * Turns a mesh, renderer or sprite into a weighted list of triangles or line segments and draws
 * points from it, four lanes at a time. PrepareEmission compares the cached settings with the
 * current ones, resolves the source when needed, and takes the vertex data, skin and texels that
 * the samplers read until ReleaseEmission. The cache is built in a fixed order: append the
 * weights, sort them, build the lookup, then the search tables, because each step refers to
 * positions left by the one before. Samplers choose an element, blend its corners and finish with
 * colour, texture and normal offset. Walk progress and bounds follow at the end.
 */
#include "Runtime/ParticleSystem/modules/ShapeSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinningPipeline.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The colour of a point for which neither the vertex data nor the sub-mesh list gives one.
const ColorRGBA32 kWhite32(255, 255, 255, 255);
// The bounds of no source: centre and extent 0.
constexpr AABB kZeroBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

// The stride is in bytes, and the index is widened before the product so that a large mesh does
// not overflow 32 bits. There is no range check here: callers compare the index with the vertex
// count first.
Vector3f ReadVector(const uint8_t* base, uint32_t stride, uint32_t index)
{
    const float* f = reinterpret_cast<const float*>(base + size_t(index) * stride);
    return Vector3f(f[0], f[1], f[2]);
}

// The types whose points come from held vertex data. PrepareEmission resolves a source for these,
// and CalculateBounds reads their box from sourceBounds.
bool IsSurfaceType(int32_t type)
{
    return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer ||
           type == kShapeSprite || type == kShapeSpriteRenderer;
}

ColorRGBA32 FloatToColor32(const float* c)
{
    uint8_t out[4];
    for (int k = 0; k < 4; ++k)
    {
        const float v = c[k] < 0.0f ? 0.0f : (c[k] > 1.0f ? 1.0f : c[k]);
        out[k] = uint8_t(v * 255.0f + 0.5f);
    }
    return ColorRGBA32(out[0], out[1], out[2], out[3]);
}

// Adds in 32 bits so that the carry is still there to test: 200 + 100 = 300 gives 255, where byte
// arithmetic would wrap to 44.
uint8_t AddSaturated(uint8_t a, uint8_t b)
{
    const uint32_t s = uint32_t(a) + b;
    return uint8_t(s > 255u ? 255u : s);
}

using CornerChannels = ShapeSurfaceChannels;

// The result points into the vertex data, so it is good only as long as the module holds that
// data. With m_UseMeshColors off the colour pointer stays null, which sends FinishLane to the
// sub-mesh colours; these are white then, since a change of the switch rebuilds the cache and
// UpdateMeshColors returns early.
CornerChannels ReadChannels(const ShapeModule& module, const SharedMeshData& data)
{
    CornerChannels c;
    const VertexData& vertices = data.vertexData;
    c.vertexCount = vertices.GetVertexCount();
    c.position =
        vertices.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, c.positionStride);
    c.normal = vertices.GetChannelPointer(VertexChannel::kNormal, VertexFormat::kFloat, 3, c.normalStride);
    if (module.m_UseMeshColors)
    {
        // Packed byte colours are tried first and four floats second. colorBytes records which one
        // matched, because FetchCornerAttributes has to decode the same pointer in two different
        // ways.
        c.color = vertices.GetChannelPointer(VertexChannel::kColor, VertexFormat::kColor, 4, c.colorStride);
        c.colorBytes = c.color != nullptr;
        if (c.color == nullptr)
            c.color =
                vertices.GetChannelPointer(VertexChannel::kColor, VertexFormat::kFloat, 4, c.colorStride);
    }
    // The channel is found by counting on from kTexCoord0, so the setting 2 reads the channel two
    // places after it. This relies on the texture coordinate channels being consecutive and on the
    // setting lying in 0 to kShapeTextureUVChannelLast.
    const VertexChannel uvChannel =
        VertexChannel(uint32_t(VertexChannel::kTexCoord0) + uint32_t(module.m_TextureUVChannel));
    c.uv = vertices.GetChannelPointer(uvChannel, VertexFormat::kFloat, 2, c.uvStride);
    return c;
}

// The initial values are what a mesh without the matching channel yields: a normal along +Z,
// white, and the texture coordinate (0, 0).
struct Corner
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 1.0f};
    ColorRGBA32 color = kWhite32;
    float u = 0.0f;
    float v = 0.0f;
};

// One corner's attributes; a vertex outside the data (never cached) reads as the origin.
inline Corner FetchCornerAttributes(const CornerChannels& c, uint32_t vertex)
{
    Corner out;
    if (vertex >= c.vertexCount)
        return out;
    if (c.position != nullptr)
        out.position = ReadVector(c.position, c.positionStride, vertex);
    if (c.normal != nullptr)
        out.normal = ReadVector(c.normal, c.normalStride, vertex);
    if (c.color != nullptr)
    {
        const uint8_t* p = c.color + size_t(vertex) * c.colorStride;
        out.color = c.colorBytes ? ColorRGBA32(p[0], p[1], p[2], p[3])
                                 : FloatToColor32(reinterpret_cast<const float*>(p));
    }
    if (c.uv != nullptr)
    {
        const float* p = reinterpret_cast<const float*>(c.uv + size_t(vertex) * c.uvStride);
        out.u = p[0];
        out.v = p[1];
    }
    return out;
}

// Any corner other than 0 and 1 gives index2. A line segment repeats its second vertex there, so
// loops over three corners serve segments and triangles alike.
int32_t CornerIndex(const MeshWeightEntry& e, int corner)
{
    return corner == 0 ? e.index0 : (corner == 1 ? e.index1 : e.index2);
}

// Adds scale × m into sum (all sixteen entries).
inline void AddScaledMatrix(Matrix4x4f& sum, const Matrix4x4f& m, float scale)
{
    for (int k = 0; k < 16; ++k)
        sum.m_Data[k] += m.m_Data[k] * scale;
}

// The skin matrix of one vertex from its influences; false when the vertex has none to use (no
// bones, a vertex past the captured ones, or bone indices outside the captured matrices).
bool VertexSkinMatrix(const SkinJobRecord& skin, uint32_t vertex, Matrix4x4f& out)
{
    // On false the caller leaves the corner as it is, unposed but with its blend shapes already
    // added.
    if (skin.boneCount <= 0 || skin.influences == nullptr || vertex >= skin.vertexCount)
        return false;
    const auto usable = [&](int32_t bone) { return bone >= 0 && bone < skin.boneCount; };
    switch (skin.bonesPerVertex)
    {
        case 1:
        {
            // With one bone per vertex the influences are a plain array of bone indices. There is
            // no weight to apply, so the pose matrix is taken whole.
            const int32_t bone = static_cast<const int32_t*>(skin.influences)[vertex];
            if (!usable(bone))
                return false;
            out = skin.poseMatrices[bone];
            return true;
        }
        case 2:
        case 4:
        {
            const int n = skin.bonesPerVertex;
            const float* weights;
            const int32_t* bones;
            if (n == 2)
            {
                const BoneWeights2& w = static_cast<const BoneWeights2*>(skin.influences)[vertex];
                weights = w.weight;
                bones = w.boneIndex;
            }
            else
            {
                const BoneWeights4& w = static_cast<const BoneWeights4*>(skin.influences)[vertex];
                weights = w.weight;
                bones = w.boneIndex;
            }
            // All indices are checked before any matrix is read, including those whose weight is
            // 0. A single index out of range makes the whole vertex count as having no skin.
            for (int k = 0; k < n; ++k)
                if (!usable(bones[k]))
                    return false;
            // AddScaledMatrix accumulates, so the sum has to start at zero. Weights 0.75 and 0.25
            // on bones A and B give 0.75·A + 0.25·B; the weights are used as stored and are not
            // brought to a sum of 1 here.
            std::memset(out.m_Data, 0, sizeof(out.m_Data));
            for (int k = 0; k < n; ++k)
                AddScaledMatrix(out, skin.poseMatrices[bones[k]], weights[k]);
            return true;
        }
        default:
            return false;
    }
}

// Four corners (one a lane) as the skinned renderer poses them: the blend shapes of their vertices
// added first, then each taken through its vertex's skin matrix (positions as points, normals as
// directions). As the renderer's skinning, the shapes' normal deltas apply only to a mesh with normals
// (a mesh without keeps its stand-in normal).
void SkinFourCorners(const SkinJobRecord& skin, bool meshHasNormals, const uint32_t (&vertices)[4],
                     Corner* const (&corners)[4])
{
    if (skin.blendShapeWeightCount > 0 && skin.blendShapeData != nullptr)
    {
        // The values are laid out by component and then by lane, as BlendShapesApplyToFour takes
        // them: y of lane 2 is at 1·4 + 2 = 6. The loop after the call reads them back from the
        // same places.
        float positions[12], normals[12];
        for (int lane = 0; lane < 4; ++lane)
            for (int a = 0; a < 3; ++a)
            {
                positions[a * 4 + lane] = corners[lane]->position[a];
                normals[a * 4 + lane] = corners[lane]->normal[a];
            }
        BlendShapeApplyContext context;
        context.sourceVertices = static_cast<const uint8_t*>(skin.sourceVertices);
        context.vertexCount = skin.vertexCount;
        context.vertexStride = skin.sourceStride;
        context.wantNormals = meshHasNormals;
        context.weights = skin.blendShapeWeights;
        context.weightCount = skin.blendShapeWeightCount;
        context.shapes = skin.blendShapeData;
        // A vertex past the captured ones matches no delta.
        uint32_t known[4];
        for (int lane = 0; lane < 4; ++lane)
            known[lane] = vertices[lane] < skin.vertexCount ? vertices[lane] : UINT32_MAX;
        BlendShapesApplyToFour(context, known, positions, normals);
        for (int lane = 0; lane < 4; ++lane)
        {
            corners[lane]->position = Vector3f(positions[lane], positions[4 + lane], positions[8 + lane]);
            corners[lane]->normal = Vector3f(normals[lane], normals[4 + lane], normals[8 + lane]);
        }
    }
    // Runs after the blend shapes because their deltas are expressed in the mesh's unposed space;
    // adding them to a posed position would move the vertex in the wrong direction.
    for (int lane = 0; lane < 4; ++lane)
    {
        Matrix4x4f m;
        if (!VertexSkinMatrix(skin, vertices[lane], m))
            continue;
        corners[lane]->position = m.MultiplyPoint3(corners[lane]->position);
        corners[lane]->normal = m.MultiplyVector3(corners[lane]->normal);
    }
}

// Weights become bytes by rounding down, so their total does not pass 255 for weights that sum to
// 1: 0.5, 0.25 and 0.25 give 127, 63 and 63, together 253. The saturating add keeps a channel from
// wrapping to dark if the products still add up to more.
ColorRGBA32 BlendColors(const Corner corners[3], const float w[3])
{
    uint8_t out[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; ++k)
    {
        const float clamped = w[k] < 0.0f ? 0.0f : (w[k] > 1.0f ? 1.0f : w[k]);
        const uint8_t b = uint8_t(std::floor(clamped * 255.0f));
        const ColorRGBA32& c = corners[k].color;
        out[0] = AddSaturated(out[0], ShapeMultiplyChannel(c.r, b));
        out[1] = AddSaturated(out[1], ShapeMultiplyChannel(c.g, b));
        out[2] = AddSaturated(out[2], ShapeMultiplyChannel(c.b, b));
        out[3] = AddSaturated(out[3], ShapeMultiplyChannel(c.a, b));
    }
    return ColorRGBA32(out[0], out[1], out[2], out[3]);
}

// The blend of the corners; the colour only when the mesh gives one (the sub-mesh colour stands in
// otherwise) and the texture coordinate only when a texture reads it.
Corner BlendCorners(const Corner corners[3], const float w[3], bool color, bool uv)
{
    Corner out;
    // The grouping of these sums matters. SamplePositionsOnly repeats it term by term, and
    // floating-point addition in another order could change the last bits, so the two paths would
    // no longer agree.
    out.position = (corners[0].position * w[0] + corners[1].position * w[1]) + corners[2].position * w[2];
    out.normal = (corners[0].normal * w[0] + corners[1].normal * w[1]) + corners[2].normal * w[2];
    if (uv)
    {
        out.u = (corners[0].u * w[0] + corners[1].u * w[1]) + corners[2].u * w[2];
        out.v = (corners[0].v * w[0] + corners[1].v * w[1]) + corners[2].v * w[2];
    }
    if (color)
        out.color = BlendColors(corners, w);
    return out;
}

// The shared last steps of every sampler: the colour source, the texture, the normal offset.
// The four lanes as plain floats while they are filled one at a time (loaded into the sample at once).
struct LaneOut
{
    // Aligned to 16 bytes because StoreTo reads the rows with _mm_load_ps, which requires it. Each
    // row holds one component for the four lanes.
    alignas(16) float position[3][4];
    alignas(16) float normal[3][4];
    ColorRGBA32 color[4];

    void StoreTo(ShapeSurfaceSample& out) const
    {
        for (int a = 0; a < 3; ++a)
        {
            out.position[a] = _mm_load_ps(position[a]);
            out.normal[a] = _mm_load_ps(normal[a]);
        }
        for (int lane = 0; lane < 4; ++lane)
            out.color[lane] = color[lane];
    }
};

// Works in a fixed order: choose the base colour, multiply it by the texel, then push the position
// along the normal. The normal itself is passed on unchanged.
void FinishLane(const ShapeModule& module, const CornerChannels& channels, const ShapeTextureSampler* texture,
                const MeshWeightEntry& element, Corner& point, LaneOut& out, int lane)
{
    ColorRGBA32 color = point.color;
    // Ordinals count the cached sub-meshes, not the mesh's own. With only material index 3 in use,
    // the one cached sub-mesh has ordinal 0 and its colour is entry 0. An ordinal past the list
    // reads as white.
    if (channels.color == nullptr)
    {
        const size_t ordinal = size_t(element.subMeshOrdinal);
        color = ordinal < module.subMeshColors.size() ? module.subMeshColors[ordinal] : kWhite32;
    }
    if (texture != nullptr && texture->pixels != nullptr)
    {
        // SampleTexture works on four coordinates at once. This point goes in slot 0, the other
        // three stay at 0, and their texels are ignored.
        float u[4] = {0.0f, 0.0f, 0.0f, 0.0f}, v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Shrinking the coordinate slightly before it is wrapped keeps the far edge at the far
        // edge: 1.0 becomes 0.9999 rather than wrapping to 0. Coordinates outside the unit range
        // repeat: 2.5 becomes 2.49975 and then 0.49975, and -0.25 becomes about 0.75.
        const float su = point.u * 0.9999f, sv = point.v * 0.9999f;
        u[0] = su - std::floor(su);
        v[0] = sv - std::floor(sv);
        ColorRGBA32 texel[4];
        SampleTexture(*texture, u, v, texel);
        color = ShapeMultiplyColor(color, texel[0]);
    }
    const float offset = module.m_MeshNormalOffset;
    const Vector3f position = point.position + point.normal * offset;
    out.position[0][lane] = position.x;
    out.position[1][lane] = position.y;
    out.position[2][lane] = position.z;
    out.normal[0][lane] = point.normal.x;
    out.normal[1][lane] = point.normal.y;
    out.normal[2][lane] = point.normal.z;
    out.color[lane] = color;
}

// One random draw in two forms: the raw words for choices by remainder, and the same words as unit
// floats for weighted choices and positions.
struct LaneWords
{
    alignas(16) uint32_t word[4];
    alignas(16) float unit[4];
};

// One step of the generator serves all four lanes. The number and order of these calls fix what
// later particles receive, so an added or moved draw changes the result of every seed.
LaneWords Draw(XorshiftRandomX4& random)
{
    LaneWords d;
    const __m128i w = ShapeRandomStep(random);
    _mm_store_si128(reinterpret_cast<__m128i*>(d.word), w);
    _mm_store_ps(d.unit, ShapeRandomUnit(w));
    return d;
}

// False when no vertex data is held or the cache is empty. This also protects the samplers'
// arithmetic: SampleMeshVertex takes a remainder by the element count, and the weighted choice
// returns 0 for an empty list, which would be no valid element.
bool SamplerReady(const ShapeModule& module, CornerChannels& channels)
{
    if (module.meshData.data == nullptr || module.weights.empty())
        return false;
    channels = module.surfaceChannels;
    return true;
}

// The answer of a sampler with nothing to sample: all four lanes at the origin with a zero normal
// and white. The generator is not advanced on this path.
void ZeroSample(ShapeSurfaceSample& out)
{
    for (int a = 0; a < 3; ++a)
    {
        out.position[a] = _mm_setzero_ps();
        out.normal[a] = _mm_setzero_ps();
    }
    for (ColorRGBA32& c : out.color)
        c = kWhite32;
}

// Ignores the weights: every element is equally likely, then every corner of it. A vertex shared
// by more elements is therefore chosen more often; one used by 4 of 8 triangles has the chance 4/8
// · 1/3 = 1/6. No lookup is needed, which is why the cache may leave it empty for this placement.
void SampleMeshVertex(const ShapeModule& module, const ShapeSurfaceData&, const ShapeSurfaceWhite&,
                      const ShapeTextureSampler* texture, XorshiftRandomX4& random, ShapeSurfaceSample& out)
{
    CornerChannels channels;
    if (!SamplerReady(module, channels))
    {
        ZeroSample(out);
        return;
    }
    const uint32_t count = uint32_t(module.weights.size());
    const LaneWords elements = Draw(random);
    LaneWords corners{};
    // The kind is also the number of distinct corners. Triangles choose among three (word 7 gives
    // 7 % 3 = 1, so index1), segments between their two ends, so the repeated third index is not
    // counted as a corner of its own.
    if (module.elementKind > 0)
        corners = Draw(random);
    const MeshWeightEntry* picked[4];
    Corner points[4];
    uint32_t vertices[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        const MeshWeightEntry& e = module.weights[elements.word[lane] % count];
        const int corner =
            module.elementKind > 0 ? int(corners.word[lane] % uint32_t(module.elementKind)) : 0;
        picked[lane] = &e;
        vertices[lane] = uint32_t(CornerIndex(e, corner));
        points[lane] = FetchCornerAttributes(channels, vertices[lane]);
    }
    if (const SkinJobRecord* skin = module.skinningState.state)
        SkinFourCorners(*skin, channels.normal != nullptr, vertices,
                        {&points[0], &points[1], &points[2], &points[3]});
    LaneOut lanes;
    for (int lane = 0; lane < 4; ++lane)
        FinishLane(module, channels, texture, *picked[lane], points[lane], lanes, lane);
    lanes.StoreTo(out);
}

// The weighted samplers for a surface of positions alone (no normals, no colours, no texture, no
// skin): the same arithmetic as the general form, in the same order, without its per-corner records.
template <bool Triangle>
void SamplePositionsOnly(const ShapeModule& module, const CornerChannels& channels, const LaneWords& pick,
                         const LaneWords& a, const LaneWords& b, ShapeSurfaceSample& out)
{
    // The caller has checked that positions exist and that normals, vertex colours, texels and
    // skin do not. Positions are therefore read without a null test, and the colour comes straight
    // from the sub-mesh list.
    const MeshWeightEntry* weights = module.weights.data();
    const size_t count = module.weights.size();
    const float offset = module.m_MeshNormalOffset;
    const Vector3f up(0.0f, 0.0f, 1.0f);
    // The four choices first: their searches are independent, so they overlap.
    int32_t indices[4];
    for (int lane = 0; lane < 4; ++lane)
        indices[lane] = ChooseWeightedElementSearched(weights, count, module.weightLookup.data(),
                                                      module.weightLookup.size(), module.weightSearch,
                                                      module.totalWeight, pick.unit[lane]);
    LaneOut lanes;
    for (int lane = 0; lane < 4; ++lane)
    {
        const MeshWeightEntry& e = weights[size_t(indices[lane])];
        Vector3f p[3];
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t vertex = uint32_t(CornerIndex(e, k));
            // A vertex outside the data reads as the origin, just as FetchCornerAttributes has it.
            p[k] = vertex < channels.vertexCount
                       ? ReadVector(channels.position, channels.positionStride, vertex)
                       : Vector3f(0.0f, 0.0f, 0.0f);
        }
        float w[3];
        if constexpr (Triangle)
            ShapeTriangleCornerWeights(a.unit[lane], b.unit[lane], w);
        else
            ShapeEdgeCornerWeights(a.unit[lane], w);
        const Vector3f position = (p[0] * w[0] + p[1] * w[1]) + p[2] * w[2];
        // Adds up the constant normal by the weights instead of using it directly, so that it
        // carries the same rounding as the blend in BlendCorners.
        const Vector3f normal = (up * w[0] + up * w[1]) + up * w[2];
        const Vector3f placed = position + normal * offset;
        const size_t ordinal = size_t(e.subMeshOrdinal);
        lanes.color[lane] = ordinal < module.subMeshColors.size() ? module.subMeshColors[ordinal] : kWhite32;
        lanes.position[0][lane] = placed.x;
        lanes.position[1][lane] = placed.y;
        lanes.position[2][lane] = placed.z;
        lanes.normal[0][lane] = normal.x;
        lanes.normal[1][lane] = normal.y;
        lanes.normal[2][lane] = normal.z;
    }
    lanes.StoreTo(out);
}

// One draw picks the element by weight and further draws place the point in it: one more for an
// edge, two more for a triangle.
template <bool Triangle>
void SampleMeshWeighted(const ShapeModule& module, const ShapeTextureSampler* texture,
                        XorshiftRandomX4& random, ShapeSurfaceSample& out)
{
    CornerChannels channels;
    if (!SamplerReady(module, channels))
    {
        ZeroSample(out);
        return;
    }
    // All draws are made before the two paths part. The short path and the general one then use up
    // the same amount of the random sequence, so gaining or losing a channel does not shift the
    // draws that follow.
    const LaneWords pick = Draw(random);
    const LaneWords a = Draw(random);
    LaneWords b{};
    if constexpr (Triangle)
        b = Draw(random);
    const SkinJobRecord* skin = module.skinningState.state;
    // A texture without texels counts as none, as it does in FinishLane. If a new per-point
    // attribute is added to the general path, this condition has to exclude it, or it will be
    // missing for plain meshes.
    if (skin == nullptr && channels.position != nullptr && channels.normal == nullptr &&
        channels.color == nullptr && (texture == nullptr || texture->pixels == nullptr))
    {
        SamplePositionsOnly<Triangle>(module, channels, pick, a, b, out);
        return;
    }
    const MeshWeightEntry* picked[4];
    for (int lane = 0; lane < 4; ++lane)
        picked[lane] = &module.weights[size_t(ChooseWeightedElementSearched(
            module.weights.data(), module.weights.size(), module.weightLookup.data(),
            module.weightLookup.size(), module.weightSearch, module.totalWeight, pick.unit[lane]))];
    Corner laneCorners[4][3];
    for (int lane = 0; lane < 4; ++lane)
    {
        for (int k = 0; k < 3; ++k)
            laneCorners[lane][k] = FetchCornerAttributes(channels, uint32_t(CornerIndex(*picked[lane], k)));
    }
    // SkinFourCorners takes one vertex per lane, so the work goes corner by corner: first corner 0
    // of all four elements, then corner 1, then corner 2. Posing comes before blending, because
    // each corner may follow different bones.
    if (skin != nullptr)
    {
        for (int k = 0; k < 3; ++k)
        {
            uint32_t vertices[4];
            for (int lane = 0; lane < 4; ++lane)
                vertices[lane] = uint32_t(CornerIndex(*picked[lane], k));
            SkinFourCorners(*skin, channels.normal != nullptr, vertices,
                            {&laneCorners[0][k], &laneCorners[1][k], &laneCorners[2][k], &laneCorners[3][k]});
        }
    }
    LaneOut lanes;
    for (int lane = 0; lane < 4; ++lane)
    {
        const MeshWeightEntry& e = *picked[lane];
        const Corner* corners = laneCorners[lane];
        float w[3];
        if constexpr (Triangle)
            ShapeTriangleCornerWeights(a.unit[lane], b.unit[lane], w);
        else
            ShapeEdgeCornerWeights(a.unit[lane], w);
        // The two flags skip blends whose result would not be read: without vertex colours
        // FinishLane takes the sub-mesh colour, and without texels it does not look at the texture
        // coordinate.
        Corner point = BlendCorners(corners, w, channels.color != nullptr,
                                    texture != nullptr && texture->pixels != nullptr);
        FinishLane(module, channels, texture, e, point, lanes, lane);
    }
    lanes.StoreTo(out);
}

void SampleMeshEdge(const ShapeModule& module, const ShapeSurfaceData&, const ShapeSurfaceWhite&,
                    const ShapeTextureSampler* texture, XorshiftRandomX4& random, ShapeSurfaceSample& out)
{
    SampleMeshWeighted<false>(module, texture, random, out);
}

void SampleMeshTriangle(const ShapeModule& module, const ShapeSurfaceData&, const ShapeSurfaceWhite&,
                        const ShapeTextureSampler* texture, XorshiftRandomX4& random, ShapeSurfaceSample& out)
{
    SampleMeshWeighted<true>(module, texture, random, out);
}

// Two constant tables with the same samplers, in the order vertex, edge, triangle; they differ in
// the flag that says whether the vertex colours are packed bytes. They live as long as the
// program, so cachedSurface can point at one without owning it.
const ShapeSurfaceData kSurfaceFloatColors{
    false, {&SampleMeshVertex, &SampleMeshEdge, &SampleMeshTriangle}, nullptr};
const ShapeSurfaceData kSurfaceColors32{
    true, {&SampleMeshVertex, &SampleMeshEdge, &SampleMeshTriangle}, nullptr};

// The indices of a sub-mesh as 32-bit values, cut to what lies inside the index buffer; false when it
// has none to read (an unknown format, or a first byte outside the buffer).
bool ReadSubMeshIndices(const SharedMeshData& data, const SubMesh& subMesh, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (data.indexFormat != IndexFormat::kUInt16 && data.indexFormat != IndexFormat::kUInt32)
        return false;
    const size_t size = data.indexBuffer.size();
    // A start at or past the end of the buffer counts as having no indices, and
    // ShapeBuildMeshCache then abandons the whole cache. The test also keeps the subtraction below
    // from wrapping.
    if (size_t(subMesh.firstByte) >= size)
        return false;
    const size_t indexSize = IndexFormatSize(data.indexFormat);
    // Only whole indices that fit are counted. In a buffer of 100 bytes, a sub-mesh starting at
    // byte 40 with 16-bit indices has 60 / 2 = 30 available, so a stated count of 36 is cut to 30.
    const size_t available = (size - subMesh.firstByte) / indexSize;
    const size_t count = std::min(size_t(subMesh.indexCount), available);
    out.resize_uninitialized(count);
    const uint8_t* base = data.indexBuffer.data() + subMesh.firstByte;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        if (indexSize == 2)
        {
            // Copied byte by byte because firstByte need not be a multiple of the index size, and
            // a direct read through a wider pointer requires alignment.
            uint16_t v16;
            std::memcpy(&v16, base + i * 2, 2);
            value = v16;
        }
        else
        {
            std::memcpy(&value, base + i * 4, 4);
        }
        // An index pushed past the 32-bit range names no vertex (and is left out with the others).
        const uint64_t shifted = uint64_t(value) + subMesh.baseVertex;
        out[i] = shifted > UINT32_MAX ? UINT32_MAX : uint32_t(shifted);
    }
    return true;
}

// Both passes of ShapeBuildMeshCache and UpdateMeshColors share this test, which keeps their
// sub-mesh ordinals in step. The comparison is made in signed 64 bits so that a negative material
// index matches nothing instead of turning into a huge unsigned number.
bool ProcessedSubMesh(const ShapeModule& module, size_t index)
{
    return !module.m_UseMeshMaterialIndex || int64_t(index) == int64_t(module.m_MeshMaterialIndex);
}

// The lists, the sum and the kind go together, since the lookup and search tables hold positions
// in the weight list. The source pointers are left to the caller.
void ForgetCache(ShapeModule& module)
{
    module.weights.clear();
    module.weightLookup.clear();
    module.weightSearch.Clear();
    module.subMeshColors.clear();
    module.totalWeight = 0.0f;
    module.elementKind = 0;
}

// The object behind a reference when it is in memory, of the class; never loads.
template <class T>
T* ResolveLoaded(const PPtr<T>& reference)
{
    if (reference.IsNull())
        return nullptr;
    return static_cast<T*>(
        CheckObjectClass(InstanceIDMapFind(reference.GetInstanceID()), T::GetClassRuntimeType()));
}
// The renderer a renderer type's reference names, when it is in memory and of its class.
MeshRenderer* ShapeMeshRenderer(const ShapeModule& module)
{
    return dynamic_cast<MeshRenderer*>(module.m_MeshRenderer.GetIfLoaded());
}
SkinnedMeshRenderer* ShapeSkinnedRenderer(const ShapeModule& module)
{
    return dynamic_cast<SkinnedMeshRenderer*>(module.m_SkinnedMeshRenderer.GetIfLoaded());
}
SpriteRenderer* ShapeSpriteRenderer(const ShapeModule& module)
{
    return dynamic_cast<SpriteRenderer*>(module.m_SpriteRenderer.GetIfLoaded());
}
// For callers that need just the bounds or the materials. A sprite renderer is not among the
// results, since its sprite is fetched by CurrentSourceSprite.
Renderer* ShapeRendererSource(const ShapeModule& module)
{
    if (module.type == kShapeMeshRenderer)
        return ShapeMeshRenderer(module);
    if (module.type == kShapeSkinnedMeshRenderer)
        return ShapeSkinnedRenderer(module);
    return nullptr;
}
// The mesh the current type's source holds now (null without one).
Mesh* CurrentSourceMesh(const ShapeModule& module)
{
    // Reads the source afresh on each call. PrepareEmission compares the answer with
    // cachedSourceMesh to notice that a reference or a renderer's mesh has changed.
    switch (module.type)
    {
        case kShapeMesh:
            return module.m_Mesh.Get();
        case kShapeMeshRenderer:
        {
            const MeshRenderer* renderer = ShapeMeshRenderer(module);
            return renderer != nullptr ? renderer->GetMesh().Get() : nullptr;
        }
        case kShapeSkinnedMeshRenderer:
        {
            const SkinnedMeshRenderer* renderer = ShapeSkinnedRenderer(module);
            return renderer != nullptr ? SkinnedMeshRendererGetMesh(*renderer) : nullptr;
        }
        default:
            return nullptr;
    }
}
const Sprite* CurrentSourceSprite(const ShapeModule& module)
{
    if (module.type == kShapeSprite)
        return module.m_Sprite.Get();
    if (module.type == kShapeSpriteRenderer)
    {
        const SpriteRenderer* renderer = ShapeSpriteRenderer(module);
        return renderer != nullptr ? renderer->GetSprite().Get() : nullptr;
    }
    return nullptr;
}
} // namespace

// Covers a module destroyed between preparation and release. ReleaseEmission sets the pointer to
// null after giving the data back, so the reference is not returned twice.
ShapeMeshDataHold::~ShapeMeshDataHold()
{
    if (data != nullptr)
        SharedMeshDataRelease(data);
}

ShapeSkinningHold::~ShapeSkinningHold()
{
    ReleaseSkinJobRecord(state);
}

// ---- The cache's pieces --------------------------------------------------------------------------------

void SortMeshWeights(MeshWeightEntry* first, MeshWeightEntry* last)
{
    // Puts the largest weights first, so that a walk from the front passes most of the total in
    // few steps. It has to run before the lookup is built, because lookup entries store positions
    // in the sorted list. The order of equal weights is not defined.
    std::sort(first, last,
              [](const MeshWeightEntry& a, const MeshWeightEntry& b) { return a.weight > b.weight; });
}

// Adds to the end of the list, so several sub-meshes can share it, and returns the sum of what
// this call added. Triangles with an index outside the vertices are skipped, and so is everything
// when there are no positions.
float AppendTriangleWeights(dynamic_array<MeshWeightEntry>& out, const uint8_t* positions, uint32_t stride,
                            uint32_t vertexCount, const uint32_t* indices, size_t triangleCount,
                            int32_t ordinal)
{
    float sum = 0.0f;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = indices[t * 3], i1 = indices[t * 3 + 1], i2 = indices[t * 3 + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount || positions == nullptr)
            continue;
        const Vector3f p0 = ReadVector(positions, stride, i0);
        const Vector3f a = ReadVector(positions, stride, i1) - p0;
        const Vector3f b = ReadVector(positions, stride, i2) - p0;
        const Vector3f c(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        // Half the length of the cross product is the area: edges (3, 0, 0) and (0, 4, 0) give (0,
        // 0, 12), so the area is 6. A triangle without area is kept with weight 0, which vertex
        // placement can still choose.
        const float area = 0.5f * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        out.push_back(MeshWeightEntry{area, int32_t(i0), int32_t(i1), int32_t(i2), ordinal});
        sum += area;
    }
    return sum;
}

float AppendLineWeights(dynamic_array<MeshWeightEntry>& out, const uint8_t* positions, uint32_t stride,
                        uint32_t vertexCount, const uint32_t* indices, size_t segmentCount, int32_t ordinal)
{
    float sum = 0.0f;
    for (size_t s = 0; s < segmentCount; ++s)
    {
        const uint32_t i0 = indices[s * 2], i1 = indices[s * 2 + 1];
        if (i0 >= vertexCount || i1 >= vertexCount || positions == nullptr)
            continue;
        const Vector3f d = ReadVector(positions, stride, i1) - ReadVector(positions, stride, i0);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The weight is the length, so a segment along (3, 4, 0) weighs 5. The second vertex is
        // stored twice to fill the three corners the samplers read.
        out.push_back(MeshWeightEntry{length, int32_t(i0), int32_t(i1), int32_t(i1), ordinal});
        sum += length;
    }
    return sum;
}

void ShapeStripToTriangles(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out)
{
    out.clear();
    // Written as i + 2 < count rather than with a subtraction, which would wrap for fewer than two
    // indices. Strips shorter than three give nothing.
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Strips repeat an index to join separate runs, and such triangles have no area. Skipping
        // them does not disturb the winding, since the parity below comes from the position in the
        // strip and not from the number of triangles written.
        if (a == b || b == c || a == c)
            continue;
        const bool odd = (i & 1) != 0;
        // Every second triangle of a strip runs the other way round, so its first two corners are
        // swapped: indices 0, 1, 2, 3 become (0, 1, 2) and (2, 1, 3).
        out.push_back(odd ? b : a);
        out.push_back(odd ? a : b);
        out.push_back(c);
    }
}

void ShapeLineStripToSegments(const uint32_t* indices, size_t count, dynamic_array<uint32_t>& out)
{
    out.clear();
    for (size_t j = 0; j + 1 < count; ++j)
    {
        const uint32_t p = indices[j], q = indices[j + 1];
        if (p == q)
            continue;
        // The ends of every second segment are swapped: indices 0, 1, 2 become (0, 1) and (2, 1).
        // The length is the same either way; only which end counts as the first corner changes.
        const bool odd = (j & 1) != 0;
        out.push_back(odd ? q : p);
        out.push_back(odd ? p : q);
    }
}

// Places up to kShapeWeightLookupSize starting points at equal steps of the total. For weights 5,
// 3, 2 the step is 10/3, the targets are 0, 3.33 and 6.67, and the entries (sum before, index)
// become (0, 0), (0, 0) and (5, 1). The weights must already be sorted.
void BuildWeightLookup(const MeshWeightEntry* weights, size_t count, float totalWeight,
                       dynamic_array<WeightLookupEntry>& out)
{
    out.clear();
    const size_t entries = std::min(count, size_t(kShapeWeightLookupSize));
    if (entries == 0)
        return;
    out.resize_uninitialized(entries);
    const float step = totalWeight / float(entries);
    float sum = 0.0f;
    size_t i = 0;
    for (size_t x = 0; x < entries; ++x)
    {
        const float target = step * float(x);
        // The position and the sum carry over from one entry to the next, so the list is passed
        // once. Equality steps forward too, which means weights of 0 are passed over; if all are
        // 0, every entry ends at index count, one past the last element, and readers have to allow
        // for that.
        while (i < count && sum + weights[i].weight <= target)
        {
            sum += weights[i].weight;
            ++i;
        }
        out[x].cumulativeWeight = sum;
        out[x].index = int32_t(i);
    }
}

namespace
{
// The lookup entry a draw r in [0, 1) starts from: r times the entry count rounded to the nearest, ties
// to even (the default rounding of the conversion), kept inside the table.
inline size_t NearestLookupEntry(float r, size_t lookupCount)
{
    // Three entries and r = 0.5 give 1.5, which rounds to entry 2. Two entries and r = 0.75 also
    // give 2, which is cut to 1. Rounding to the nearest can start past the target, hence the walk
    // down. The table must not be empty, or the last index would wrap.
    const int32_t nearest = _mm_cvtss_si32(_mm_set_ss(r * float(lookupCount)));
    return std::min(size_t(std::max(nearest, 0)), lookupCount - 1);
}

// The walk down from element i with sum the weights before it: the first element whose removal takes
// the sum below the target (none: element 0).
inline int32_t WalkDown(const MeshWeightEntry* weights, size_t i, float sum, float target)
{
    while (i >= 1)
    {
        --i;
        sum -= weights[i].weight;
        if (sum < target)
            return int32_t(i);
    }
    return 0;
}
} // namespace

// Finds the element whose share of the total contains r. With weights 5, 3, 2 and r = 0.6 the
// target is 6; 0.6 · 3 = 1.8 leads to entry 2 with sum 5 at index 1, and adding 3 reaches 8, so
// element 1 is chosen. Without a lookup the walk starts at the front.
int32_t ChooseWeightedElement(const MeshWeightEntry* weights, size_t count, const WeightLookupEntry* lookup,
                              size_t lookupCount, float totalWeight, float r)
{
    const float target = totalWeight * r;
    float sum = 0.0f;
    size_t i = 0;
    if (lookupCount > 0)
    {
        const size_t k = NearestLookupEntry(r, lookupCount);
        sum = lookup[k].cumulativeWeight;
        // A table of an earlier, larger cache is never followed past the current entries.
        i = std::min(size_t(std::max(lookup[k].index, 0)), count);
    }
    // The entry lies past the target. With four weights of 1 and r = 0.65 the target is 2.6 but
    // the nearest entry is 3, with sum 3; taking off one weight leaves 2, which is below the
    // target, so element 2 is chosen.
    if (sum > target)
    {
        return WalkDown(weights, i, sum, target);
    }
    while (i < count)
    {
        sum += weights[i].weight;
        if (sum >= target)
            return int32_t(i);
        ++i;
    }
    // Reached when rounding leaves the running sum just short of the target, since the total was
    // added up in a different order, or when the list is empty. Index 0 is an element only if
    // there is one, so callers check for an empty cache beforehand.
    return 0;
}

namespace
{
// The first of the n values whose notYet is false (n when none), for notYet true on a leading run of
// them and false after it: a binary search whose steps choose by selection, not by branch.
template <class NotYet>
inline size_t FirstPassing(const float* values, size_t n, NotYet notYet)
{
    if (n == 0)
        return 0;
    const float* base = values;
    // The answer stays within base and base + n throughout. For values 1, 2, 3, 5, 8 and the test
    // "below 4", base moves to the 3, stays there while n falls from 3 to 1, and the last line
    // adds 1 to give index 3, the value 5.
    while (n > 1)
    {
        const size_t half = n / 2;
        base = notYet(base[half]) ? base + half : base;
        n -= half;
    }
    return size_t(base - values) + (notYet(*base) ? 1u : 0u);
}
} // namespace

void BuildWeightSearch(const MeshWeightEntry* weights, size_t count, const WeightLookupEntry* lookup,
                       size_t lookupCount, ShapeWeightSearch& out)
{
    out.Clear();
    if (lookupCount == 0)
        return;
    // The binary searches need sums that do not fall from one element to the next, which holds
    // only for finite weights that are not negative. Otherwise the tables stay empty and
    // ChooseWeightedElementSearched falls back to the plain walk.
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(weights[i].weight) || weights[i].weight < 0.0f)
            return;
    // The sums in the order the walk adds them, so each equals the walk's own.
    out.sums.resize_uninitialized(count + 1);
    float sum = 0.0f;
    out.sums[0] = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        sum += weights[i].weight;
        out.sums[i + 1] = sum;
    }
    out.downStart.resize_uninitialized(lookupCount + 1);
    size_t previous = 0;
    for (size_t k = 0; k < lookupCount; ++k)
    {
        const int32_t index = lookup[k].index;
        // An exact comparison of floats is meant here: both sums were added from the same weights
        // in the same order, so any difference shows that the lookup belongs to another list.
        // Partly built tables are cleared, since their sizes are what the reader goes by.
        if (index < 0 || size_t(index) > count || lookup[k].cumulativeWeight != out.sums[size_t(index)])
        {
            out.Clear();
            return;
        }
        out.downStart[k] = int32_t(out.down.size());
        // A walk down from entry k stops about where entry k - 1 starts; past it the walk goes on alone.
        const size_t i = size_t(index);
        // Stores the distance back to the previous entry's start plus one, but no more than i
        // steps. With the previous entry at 4 and this one at 10 that is 7 steps, covering
        // elements 9 down to 3. An entry at index 0 has none.
        const size_t steps = std::min(i, i - std::min(previous, i) + 1);
        float down = lookup[k].cumulativeWeight;
        for (size_t t = 0; t < steps; ++t)
        {
            // Repeats the subtractions of WalkDown instead of reusing the rising sums, because in
            // floating point taking a weight off does not always lead back to the earlier sum.
            down -= weights[i - 1 - t].weight;
            out.down.push_back(down);
        }
        previous = i;
    }
    // One extra start closes the last entry, so the length of entry k can be read as downStart[k +
    // 1] - downStart[k] without a special case.
    out.downStart[lookupCount] = int32_t(out.down.size());
}

// Must give the same element as ChooseWeightedElement for every r, so a change to the tests or to
// the order of sums in one has to be made in the other.
int32_t ChooseWeightedElementSearched(const MeshWeightEntry* weights, size_t count,
                                      const WeightLookupEntry* lookup, size_t lookupCount,
                                      const ShapeWeightSearch& search, float totalWeight, float r)
{
    // The sizes show whether the tables were built for this list and this lookup. Empty tables
    // fail the test too, since even an empty list would have one sum.
    if (lookupCount == 0 || search.sums.size() != count + 1 || search.downStart.size() != lookupCount + 1)
        return ChooseWeightedElement(weights, count, lookup, lookupCount, totalWeight, r);
    const float target = totalWeight * r;
    const size_t k = NearestLookupEntry(r, lookupCount);
    size_t i = size_t(lookup[k].index);
    float sum = lookup[k].cumulativeWeight;
    if (sum > target)
    {
        // Walking down: the first sum below the target names the element.
        const size_t begin = size_t(search.downStart[k]), n = size_t(search.downStart[k + 1]) - begin;
        const float* down = search.down.data() + begin;
        // The tests are written as negations of the walk's own comparisons, so a target that is
        // not a number fails in both in the same way. For four weights of 1 and target 2.6, entry
        // 3 stores the sums 2 and 1; the first is already below, so the element is 3 - 1 - 0 = 2.
        const size_t t = FirstPassing(down, n, [target](float v) { return !(v < target); });
        if (t < n)
            return int32_t(i - 1 - t);
        // No stored sum was low enough, so the walk resumes behind the last one, with its position
        // and sum, exactly where the plain walk would be by then.
        if (n > 0)
        {
            i -= n;
            sum = down[n - 1];
        }
        return WalkDown(weights, i, sum, target);
    }
    // Walking up: element j once the sum through it reaches the target (none: element 0). The next
    // entry's start bounds the search almost always; the rest is searched only past it.
    const auto notReached = [target](float v) { return !(v >= target); };
    const size_t rest = count - i;
    size_t near = rest;
    if (k + 1 < lookupCount)
    {
        const size_t next = size_t(lookup[k + 1].index);
        // With this entry at element 4 and the next at 10 the first search covers 8 sums. The
        // bound only saves work: if nothing in it reaches the target, the remaining sums are
        // searched as well.
        near = std::min(rest, next - std::min(i, next) + 2);
    }
    // sums[i + 1 + t] is the sum through element i + t, hence the offset of one. When the entry
    // already points past the last element nothing is left to search, and the result is 0, as with
    // the walk.
    size_t t = FirstPassing(search.sums.data() + i + 1, near, notReached);
    if (t == near && near < rest)
        t = near + FirstPassing(search.sums.data() + i + 1 + near, rest - near, notReached);
    return t < rest ? int32_t(i + t) : 0;
}

// Runs r once round the outline, giving each edge a third of the range whatever its length. At r =
// 0.5, x is 1.5 and the weights are 0, 0.5, 0.5, the middle of the edge between corners 1 and 2; r
// = 0 and r = 1 both land on corner 0.
void ShapeEdgeCornerWeights(float r, float w[3])
{
    const auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    const float x = 3.0f * r;
    w[0] = clamp01(1.0f - x) + clamp01(x - 2.0f);
    w[1] = clamp01(x) - clamp01(x - 1.0f);
    w[2] = clamp01(x - 1.0f) - clamp01(x - 2.0f);
}

void ShapeTriangleCornerWeights(float a, float b, float w[3])
{
    // Two independent draws fill a parallelogram, and the half beyond the triangle is folded back,
    // which keeps the points evenly spread. For a = 0.75 and b = 0.5 the weights become 0.25, 0.5
    // and 0.25; unfolded, the last would be -0.25 and the point would lie outside.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    w[0] = a;
    w[1] = b;
    w[2] = 1.0f - a - b;
}

const ShapeSurfaceData& ShapeMeshSurface(bool colors32)
{
    return colors32 ? kSurfaceColors32 : kSurfaceFloatColors;
}

// Takes over the caller's reference to the data, which ReleaseEmission gives back later. Whatever
// was held before is released first, and that includes the skinning state, so a skin has to be
// captured after this call. With null the module ends up holding nothing.
void ShapeHoldSurface(ShapeModule& module, SharedMeshData* data)
{
    module.ReleaseEmission();
    if (data == nullptr)
        return;
    module.meshData.data = data;
    module.surfaceChannels = ReadChannels(module, *data);
    uint32_t stride = 0;
    const bool colors32 =
        data->vertexData.GetChannelPointer(VertexChannel::kColor, VertexFormat::kColor, 4, stride) != nullptr;
    module.cachedSurface = &ShapeMeshSurface(colors32);
}

namespace
{
// A sprite's texture coordinates are made when it is first drawn; a system emitting from a sprite
// nothing has drawn yet (a headless run, or one still off screen) makes them here as the drawing
// would, so texture colours sample the sprite's own texels rather than the texture's corner.
SharedMeshData* AcquireSpriteSurface(const Sprite& sprite)
{
    // The const is cast away because making the coordinates writes into the sprite's render data.
    // The returned data carries a reference that the caller has to release.
    SpriteRenderData& data = const_cast<Sprite&>(sprite).GetRenderData();
    if (data.IsUVDirty())
        data.GenerateTextureCoordinates(sprite.GetPivot(), sprite.GetRect());
    return data.AcquireSharedMeshData();
}
} // namespace

// ---- The module's services -----------------------------------------------------------------------------

void ShapeModule::RebuildMeshCache()
{
    // A mesh comes before a sprite. The data is held just for the build, since the cache keeps
    // indices and weights of its own and no pointer into the mesh.
    SharedMeshData* data = nullptr;
    if (cachedSourceMesh != nullptr)
        data = MeshAcquireSharedData(*cachedSourceMesh);
    else if (cachedSprite != nullptr)
        data = AcquireSpriteSurface(*cachedSprite);
    if (data == nullptr)
    {
        ForgetCache(*this);
        return;
    }
    // Forgetting the source after a failed build makes the next PrepareEmission resolve it again,
    // so a mesh that has been given usable indices since then is picked up.
    if (!ShapeBuildMeshCache(*this, *data))
    {
        cachedSourceMesh = nullptr;
        cachedSprite = nullptr;
    }
    SharedMeshDataRelease(data);
}

// Checks every sub-mesh first and fills the cache in a second pass, so one unusable sub-mesh
// leaves an empty cache and not half a surface. A mesh without positions, or a material index that
// matches no sub-mesh, still returns true, with no elements.
bool ShapeBuildMeshCache(ShapeModule& module, const SharedMeshData& source)
{
    const SharedMeshData* data = &source;
    // First pass: every cached sub-mesh has indices and a topology that carries area or length.
    const size_t subMeshCount = data->subMeshes.size();
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    size_t capacity = 0;
    size_t processed = 0;
    bool usable = true;
    for (size_t s = 0; s < subMeshCount && usable; ++s)
    {
        if (!ProcessedSubMesh(module, s))
            continue;
        const SubMesh& subMesh = data->subMeshes[s];
        const MeshTopology topology = subMesh.topology;
        const bool known = topology == MeshTopology::kTriangles || topology == MeshTopology::kTriangleStrip ||
                           topology == MeshTopology::kLines || topology == MeshTopology::kLineStrip;
        if (!known || !ReadSubMeshIndices(*data, subMesh, indices))
        {
            usable = false;
            break;
        }
        // An upper bound for the reservation: a strip of n indices gives at most n - 2 triangles,
        // a line list n / 2 segments and a line strip n - 1.
        capacity += topology == MeshTopology::kTriangles ? indices.size() / 3 : indices.size();
        ++processed;
    }
    if (!usable)
    {
        ForgetCache(module);
        return false;
    }

    module.weights.clear();
    module.weights.reserve(capacity);
    module.totalWeight = 0.0f;
    module.elementKind = 0;
    uint32_t stride = 0;
    const uint8_t* positions =
        data->vertexData.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride);
    const uint32_t vertexCount = data->vertexData.GetVertexCount();
    dynamic_array<uint32_t> converted(kMemTempAlloc);
    int32_t ordinal = 0;
    for (size_t s = 0; s < subMeshCount; ++s)
    {
        if (!ProcessedSubMesh(module, s))
            continue;
        const SubMesh& subMesh = data->subMeshes[s];
        // The result needs no test here, because the first pass has read the same sub-mesh and
        // would have returned if that had failed.
        ReadSubMeshIndices(*data, subMesh, indices);
        float sum = 0.0f;
        switch (subMesh.topology)
        {
            case MeshTopology::kTriangles:
                sum = AppendTriangleWeights(module.weights, positions, stride, vertexCount, indices.data(),
                                            indices.size() / 3, ordinal);
                module.elementKind = 3;
                break;
            case MeshTopology::kTriangleStrip:
                ShapeStripToTriangles(indices.data(), indices.size(), converted);
                sum = AppendTriangleWeights(module.weights, positions, stride, vertexCount, converted.data(),
                                            converted.size() / 3, ordinal);
                module.elementKind = 3;
                break;
            case MeshTopology::kLines:
                sum = AppendLineWeights(module.weights, positions, stride, vertexCount, indices.data(),
                                        indices.size() / 2, ordinal);
                module.elementKind = 2;
                break;
            // Only line strips get this far, as the first pass has turned away every other
            // topology.
            default:
                ShapeLineStripToSegments(indices.data(), indices.size(), converted);
                sum = AppendLineWeights(module.weights, positions, stride, vertexCount, converted.data(),
                                        converted.size() / 2, ordinal);
                module.elementKind = 2;
                break;
        }
        module.totalWeight += sum;
        // Counts the sub-mesh even if all its elements were left out, because the colour list has
        // one entry per cached sub-mesh and UpdateMeshColors counts the same way.
        ++ordinal;
    }

    module.subMeshColors.resize_uninitialized(processed);
    for (ColorRGBA32& c : module.subMeshColors)
        c = kWhite32;
    // Sorted once, after all sub-meshes have been added, so elements of different sub-meshes mix.
    // The ordinal stored in each element is what still leads to its colour.
    SortMeshWeights(module.weights.begin(), module.weights.end());
    // Vertex placement needs no lookup; an empty one keeps a later change of placement from reading a
    // table of this cache's predecessor.
    if (module.placementMode != 0)
        BuildWeightLookup(module.weights.data(), module.weights.size(), module.totalWeight,
                          module.weightLookup);
    else
        module.weightLookup.clear();
    BuildWeightSearch(module.weights.data(), module.weights.size(), module.weightLookup.data(),
                      module.weightLookup.size(), module.weightSearch);
    return true;
}

void ShapeModule::UpdateMeshColors()
{
    // With mesh colours switched off the entries keep the white they were built with. A sprite has
    // no cached mesh and ends here as well.
    if (!m_UseMeshColors || subMeshColors.empty() || cachedSourceMesh == nullptr)
        return;
    // Only the renderer sources colour their sub-meshes by material; the others stay white.
    Renderer* renderer = ShapeRendererSource(*this);
    // Per call: the name registry's IDs last only as long as the registry.
    const int32_t color = FastPropertyNameFromString("_Color");
    const int32_t tint = FastPropertyNameFromString("_TintColor");
    const size_t subMeshes = MeshGetSubMeshCount(*cachedSourceMesh);
    size_t ordinal = 0;
    // Bounded by the colour list as well as by the mesh, whose number of sub-meshes may have
    // changed since the list was made.
    for (size_t s = 0; s < subMeshes && ordinal < subMeshColors.size(); ++s)
    {
        if (!ProcessedSubMesh(*this, s))
            continue;
        ColorRGBA32 entry = kWhite32;
        Material* material = nullptr;
        // Materials are matched by the mesh's own sub-mesh index, not by the ordinal. A sub-mesh
        // beyond the renderer's materials stays white.
        if (renderer != nullptr && int64_t(s) < int64_t(renderer->GetMaterialCount()))
        {
            const PPtr<Material> reference = renderer->GetMaterial(int32_t(s));
            material = ResolveLoaded(reference);
        }
        if (material != nullptr)
        {
            // "_Color" wins when the material has both properties, and "_TintColor" is read only
            // without it. The conversion clamps, so channels brighter than 1 end at 255.
            const bool hasColor = MaterialHasProperty(*material, color);
            if (hasColor || MaterialHasProperty(*material, tint))
            {
                const ColorRGBAf c = MaterialGetColor(*material, hasColor ? color : tint);
                const float channels[4] = {c.r, c.g, c.b, c.a};
                entry = FloatToColor32(channels);
            }
        }
        subMeshColors[ordinal++] = entry;
    }
}

void ShapeModule::CheckConsistency()
{
    if (cachedSourceMesh == nullptr)
        return;
    const int32_t last = int32_t(MeshGetSubMeshCount(*cachedSourceMesh)) - 1;
    // The upper limit is applied first. For a mesh without sub-meshes it is -1, and the second
    // test then brings the index back to 0. With three sub-meshes an index of 5 becomes 2.
    if (m_MeshMaterialIndex > last)
        m_MeshMaterialIndex = last;
    if (m_MeshMaterialIndex < 0)
        m_MeshMaterialIndex = 0;
}

// Finds the source and its bounds, registers with the mesh or refuses it, and then rebuilds the
// cache in every case, so weights of an earlier source do not outlive the change.
void ShapeModule::ResolveSource()
{
    Mesh* resolved = nullptr;
    const bool meshType =
        type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer;
    switch (type)
    {
        case kShapeMesh:
        {
            Mesh* mesh = m_Mesh.Get();
            resolved = mesh;
            const SubMeshList* subMeshes = mesh != nullptr ? &mesh->GetSharedData().subMeshes : nullptr;
            if (subMeshes != nullptr && !subMeshes->empty())
            {
                // The box of the first sub-mesh stands for the whole mesh here. Renderer types use
                // the renderer's local bounds instead.
                sourceBounds = (*subMeshes)[0].localAABB;
            }
            else
            {
                sourceBounds = kZeroBounds;
            }
            break;
        }
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        {
            Renderer* renderer = ShapeRendererSource(*this);
            resolved = renderer != nullptr ? CurrentSourceMesh(*this) : nullptr;
            sourceBounds = renderer != nullptr ? renderer->GetLocalBounds() : kZeroBounds;
            break;
        }
        case kShapeSprite:
        case kShapeSpriteRenderer:
            if (const Sprite* sprite = CurrentSourceSprite(*this))
                cachedSprite = sprite;
            break;
        default:
            break;
    }
    // Set before CheckConsistency and RebuildMeshCache, which both read it. Sprite types leave it
    // alone.
    if (meshType)
        cachedSourceMesh = resolved;
    if (resolved != nullptr)
    {
        Mesh& mesh = *resolved;
        if (mesh.m_IsReadable || mesh.m_KeepVertices)
        {
            // The system hears of the mesh's changes and of its deletion through the user list.
            if (meshUserNode.user != nullptr)
                MeshAddUser(mesh, meshUserNode);
            CheckConsistency();
        }
        else
        {
            WarningStringMsg("Mesh %s requires Read/Write Enabled to be set in the importer to work on the "
                             "particle system shape module",
                             mesh.GetName());
            // Clearing the reference is what limits the warning to one: the next preparation finds
            // no mesh to complain about. The cached pointer goes too, so the rebuild below does
            // not read the refused mesh.
            if (type == kShapeMesh)
                m_Mesh = PPtr<Mesh>();
            else if (type == kShapeMeshRenderer)
                m_MeshRenderer.SetInstanceID(0);
            else if (type == kShapeSkinnedMeshRenderer)
                m_SkinnedMeshRenderer.SetInstanceID(0);
            cachedSourceMesh = nullptr;
            sourceBounds = kZeroBounds;
        }
    }
    RebuildMeshCache();
}

void ShapeModule::PrepareEmission()
{
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    PrepareEmission(identity);
}

void ShapeModule::PrepareEmission(const Matrix4x4f& skinningMatrix)
{
    if (IsSurfaceType(type) && meshData.data == nullptr)
    {
        // The cache fits only if the settings it was built with and the object behind the
        // reference are unchanged. placementMode is not compared, since the weights do not depend
        // on it; the lookup it needs is made further down.
        bool valid = m_UseMeshMaterialIndex == cachedUseMaterialIndex &&
                     m_MeshMaterialIndex == cachedMaterialIndex && m_UseMeshColors == cachedUseMeshColors;
        if (type == kShapeSprite || type == kShapeSpriteRenderer)
            valid = valid && CurrentSourceSprite(*this) == cachedSprite && cachedSourceMesh == nullptr;
        else
            valid = valid && CurrentSourceMesh(*this) == cachedSourceMesh;
        if (!valid)
        {
            cachedSourceMesh = nullptr;
            cachedSprite = nullptr;
            sourceBounds = kZeroBounds;
            cachedUseMaterialIndex = m_UseMeshMaterialIndex;
            cachedMaterialIndex = m_MeshMaterialIndex;
            cachedUseMeshColors = m_UseMeshColors;
        }
        // Also true when an earlier attempt found nothing, so a renderer that is loaded later is
        // found by a later emission without any setting being touched.
        if (cachedSourceMesh == nullptr && cachedSprite == nullptr)
            ResolveSource();
        // A lookup is built whenever edges or triangles are placed on and the cache has none.
        if (placementMode != 0 && weightLookup.empty() && !weights.empty())
        {
            BuildWeightLookup(weights.data(), weights.size(), totalWeight, weightLookup);
            BuildWeightSearch(weights.data(), weights.size(), weightLookup.data(), weightLookup.size(),
                              weightSearch);
        }
        if (cachedSourceMesh != nullptr)
        {
            meshData.data = MeshAcquireSharedData(*cachedSourceMesh);
            // Done at every preparation and not with the cache, because a material's colour can
            // change without any of the compared settings changing.
            UpdateMeshColors();
        }
        else if (cachedSprite != nullptr)
        {
            meshData.data = AcquireSpriteSurface(*cachedSprite);
        }
        if (meshData.data != nullptr)
        {
            SharedMeshData* held = meshData.data;
            // Detached first because ShapeHoldSurface begins with ReleaseEmission, which would
            // otherwise give back the very data about to be held.
            meshData.data = nullptr;
            ShapeHoldSurface(*this, held);
        }
        // The skin is captured only for the mesh whose data is held, so its influences and blend
        // shapes describe the vertices the samplers read.
        if (type == kShapeSkinnedMeshRenderer && meshData.data != nullptr && cachedSourceMesh != nullptr)
        {
            if (SkinnedMeshRenderer* renderer = ShapeSkinnedRenderer(*this))
            {
                // The renderer may still have an earlier mesh resolved. If the two differ even
                // after the refresh, no skin is captured and the samplers read the vertices
                // unposed, which avoids applying bone indices to the wrong mesh.
                if (renderer->GetResolvedMesh() != cachedSourceMesh)
                    renderer->RefreshResolvedMesh();
                if (renderer->GetResolvedMesh() == cachedSourceMesh)
                    skinningState.state = PrepareSkinJobForSampling(*renderer, skinningMatrix);
            }
        }
        if (totalWeight == 0.0f && placementMode != 0)
            LogStringWithMode(kLogModeWarning, __LINE__,
                              meshUserNode.user != nullptr ? meshUserNode.user->GetInstanceID() : 0, "%s",
                              "Particle System is trying to spawn on a mesh with zero surface area");
    }

    // Runs for every shape type, outside the surface branch. The comparison is by object, so new
    // contents in the same texture are not read again.
    const Texture2D* texture = ResolveLoaded(m_Texture);
    if (texture != cachedTexture)
    {
        // Recorded before the checks, so an unreadable texture is reported once per change and not
        // at each emission.
        cachedTexture = texture;
        texturePixels.clear();
        if (texture != nullptr)
        {
            if (!texture->IsReadable())
                ErrorStringObject(texture->GetInstanceID(),
                                  "Ensure Read/Write is enabled on the Particle System's Texture.");
            // Multiplied in 64 bits, so the size test itself cannot overflow. The limit is 2^28
            // texels, which 16384 × 16384 just meets.
            const int64_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
            if (width > 0 && height > 0 && width * height <= (int64_t(1) << 28))
            {
                texturePixels.resize_uninitialized(size_t(width * height));
                // The array was sized without being initialised. If the read fails it is emptied,
                // so that no sampler sees undefined texels.
                if (!Texture2DGetPixels32(*texture, 0, texturePixels.data(), width * height))
                    texturePixels.clear();
            }
        }
    }
}

// The weights, lookup and source pointers stay, so the next preparation can reuse them. All
// pointers are set to null, which makes a second call harmless to the reference counts.
void ShapeModule::ReleaseEmission()
{
    if (meshData.data != nullptr)
        SharedMeshDataRelease(meshData.data);
    meshData.data = nullptr;
    cachedSurface = nullptr;
    ReleaseSkinJobRecord(skinningState.state);
    skinningState.state = nullptr;
}

// The weight list is left in place; with no cached mesh the next preparation goes through
// ResolveSource, which rebuilds or clears it. Held vertex data keeps its own reference until
// ReleaseEmission.
void ShapeModule::OnMeshDeleted()
{
    // The skinning state reads the dying mesh's influences and blend shapes.
    ReleaseSkinJobRecord(skinningState.state);
    skinningState.state = nullptr;
    cachedSourceMesh = nullptr;
    meshUserNode.Unlink();
}

// ---- Progress and bounds ---------------------------------------------------------------------------------

void ShapeModule::AdvanceProgress(float duration, float time, float deltaTime)
{
    // The speeds are read at the fraction of the duration that has passed, so the duration must
    // not be 0. A constant speed of 2 and a step of 0.5 move the walk by 1. The position before
    // the step is saved first, so the pair spans exactly this step.
    const float t = time / duration;
    previousRadiusProgress = radiusProgress;
    radiusProgress += MinMaxCurveEvaluate(radius.speed, t, 1.0f) * deltaTime;
    previousArcProgress = arcProgress;
    arcProgress += MinMaxCurveEvaluate(arc.speed, t, 1.0f) * deltaTime;
}

namespace
{
// The box of the eight corners of [low, high] through m (with its translation).
void TransformBox(const ShapeTransform& m, Vector3f& low, Vector3f& high)
{
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    // The limits start inverted, so the first corner replaces both. All eight corners are needed
    // because under a rotation any of them can become the lowest or the highest.
    float outLow[3] = {INFINITY, INFINITY, INFINITY}, outHigh[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of the counter choose the side on each axis: corner 5, binary 101, takes the
        // high x, the low y and the high z.
        const float p[3] = {(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                            (corner & 4) ? hi[2] : lo[2]};
        for (int row = 0; row < 3; ++row)
        {
            const float v = m.column[0][row] * p[0] + m.column[1][row] * p[1] + m.column[2][row] * p[2] +
                            m.column[3][row];
            outLow[row] = std::min(outLow[row], v);
            outHigh[row] = std::max(outHigh[row], v);
        }
    }
    low = Vector3f(outLow[0], outLow[1], outLow[2]);
    high = Vector3f(outHigh[0], outHigh[1], outHigh[2]);
}

// CalculateBounds leaves the box of these types without the shape transform and, when no random
// direction is set, without widening by speed.
bool IsRetiredType(int32_t type)
{
    return type == kShapeSphereShell || type == kShapeHemisphereShell || type == kShapeConeShell ||
           type == kShapeConeVolumeShell || type == kShapeCircleEdge;
}

// The larger (smaller) of old and candidate; a candidate that is not a number keeps old.
float Widen(float old, float candidate, bool up)
{
    // An infinite speed times a direction of 0 is not a number, and letting it through would spoil
    // the whole box.
    if (std::isnan(candidate))
        return old;
    return up ? (candidate > old ? candidate : old) : (candidate < old ? candidate : old);
}
} // namespace

void ShapeModule::CalculateBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale,
                                  float& speedMin, float& speedMax) const
{
    const float r = radius.value, L = length, d = donutRadius;
    // The angle in radians, written as two halves of a turn's fraction times pi: 25 degrees gives
    // about 0.436.
    const float a = (angle / 360.0f + angle / 360.0f) * 3.14159265358979f;
    float sinA = 0.0f, cosA = 1.0f;
    {
        FloatLanes s, c;
        LaneSinCos<lane_detail::LaneNaNs::kAny>(_mm_set1_ps(a), s, c);
        sinA = _mm_cvtss_f32(s);
        cosA = _mm_cvtss_f32(c);
    }
    // A type without a case below keeps the box passed in by the caller.
    Vector3f low = boundsMin, high = boundsMax;
    switch (type)
    {
        case kShapeSphere:
            low = Vector3f(-r, -r, -r), high = Vector3f(r, r, r);
            break;
        case kShapeHemisphere:
            low = Vector3f(-r, -r, 0.0f), high = Vector3f(r, r, r);
            break;
        case kShapeCone:
            // Just the flat base disc. The reach along the axis comes from the start directions
            // times the speed further down.
            low = Vector3f(-r, -r, -0.0f), high = Vector3f(r, r, 0.0f);
            break;
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge:
            // A unit cube, since the size of a box shape is carried by m_Scale, which the
            // transform below applies.
            low = Vector3f(-0.5f, -0.5f, -0.5f), high = Vector3f(0.5f, 0.5f, 0.5f);
            break;
        case kShapeConeVolume:
        {
            // The far end is wider than the base: radius 1, length 5 and an angle of 30 degrees
            // give 1 + 5 · 0.5 = 3.5 to each side, and a height of 5 · 0.866 = 4.33.
            const float e = r + L * sinA;
            low = Vector3f(-e, -e, -0.0f), high = Vector3f(e, e, L * cosA);
            break;
        }
        case kShapeCircle:
            low = Vector3f(-r, -r, -0.1f), high = Vector3f(r, r, 0.1f);
            break;
        case kShapeEdge:
            low = Vector3f(-r, -0.1f, -0.1f), high = Vector3f(r, 0.1f, 0.1f);
            break;
        case kShapeDonut:
            // The outer edge is the ring radius plus the tube radius: 1 and 0.2 give 1.2 in the
            // plane and 0.2 along the axis.
            low = Vector3f(-(r + d), -(r + d), -d), high = Vector3f(r + d, r + d, d);
            break;
        case kShapeRectangle:
            low = Vector3f(-0.5f, -0.0f, -0.5f), high = Vector3f(0.5f, 0.0f, 0.5f);
            break;
        default:
            if (IsSurfaceType(type))
            {
                low = sourceBounds.GetMin();
                high = sourceBounds.GetMax();
            }
            break;
    }

    const Vector3f one(1.0f, 1.0f, 1.0f), zero(0.0f, 0.0f, 0.0f);
    if (!IsRetiredType(type))
        TransformBox(ShapeMatrix(m_Position, m_Rotation, m_Scale, one), low, high);
    low = Vector3f(low.x * scale.x, low.y * scale.y, low.z * scale.z);
    high = Vector3f(high.x * scale.x, high.y * scale.y, high.z * scale.z);

    // The box of the start directions.
    bool directions = true;
    // Each axis of a unit direction lies between -1 and 1, so this box holds for any direction.
    // The cases below narrow it where the shape emits one way.
    Vector3f dLow(-1.0f, -1.0f, -1.0f), dHigh(1.0f, 1.0f, 1.0f);
    if (randomDirectionAmount > 0.0f)
    {
        if (type == kShapeCone)
            dLow = Vector3f(-sinA, -sinA, 0.0f), dHigh = Vector3f(sinA, sinA, 1.0f);
        else if (type == kShapeConeShell)
            directions = false;
        // With directions on all sides the sign of a speed says nothing, so the caller's range is
        // changed to absolute values. The cone keeps its sign because its direction box is
        // one-sided.
        if (type != kShapeCone && type != kShapeConeShell)
        {
            speedMin = std::fabs(speedMin);
            speedMax = std::fabs(speedMax);
        }
    }
    else
    {
        switch (type)
        {
            case kShapeHemisphere:
                dLow = Vector3f(-1.0f, -1.0f, 0.0f);
                break;
            case kShapeCone:
            case kShapeConeVolume:
                dLow = Vector3f(-sinA, -sinA, 0.0f), dHigh = Vector3f(sinA, sinA, 1.0f);
                break;
            case kShapeBox:
            case kShapeBoxShell:
            case kShapeBoxEdge:
            case kShapeRectangle:
            case kShapeSprite:
            case kShapeSpriteRenderer:
                // The box runs from zero to the one start direction instead of being that single
                // point, so that the product with a speed also includes the place of birth.
                dLow = zero, dHigh = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            case kShapeEdge:
                dLow = zero, dHigh = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            default:
                // Spheres, circles, donuts and the mesh types keep the full direction box.
                directions = !IsRetiredType(type);
                break;
        }
    }
    if (directions)
    {
        // Directions are turned by the shape's rotation but not moved or scaled, hence the zero
        // position and unit scale.
        TransformBox(ShapeMatrix(zero, m_Rotation, one, one), dLow, dHigh);
        const float dl[3] = {dLow.x, dLow.y, dLow.z}, dh[3] = {dHigh.x, dHigh.y, dHigh.z};
        float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
        for (int k = 0; k < 3; ++k)
        {
            // A high side at 1 with direction 1 and a top speed of 5 moves out to 6. Widen only
            // lets a side grow, so a negative speed does not shrink the box here.
            const float maxCandidate = hi[k] + speedMax * dh[k];
            const float minCandidate = lo[k] + speedMax * dl[k];
            hi[k] = Widen(hi[k], maxCandidate, true);
            lo[k] = Widen(lo[k], minCandidate, false);
            // A negative speed swaps the two ends, so both products are formed and the smaller and
            // larger are taken: speed -2 with directions 0 to 1 gives a low candidate of -2.
            const float p = speedMin * dl[k], q = speedMin * dh[k];
            lo[k] = Widen(lo[k], std::min(p, q), false);
            hi[k] = Widen(hi[k], std::max(p, q), true);
        }
        low = Vector3f(lo[0], lo[1], lo[2]);
        high = Vector3f(hi[0], hi[1], hi[2]);
    }
    boundsMin = low;
    boundsMax = high;
}
