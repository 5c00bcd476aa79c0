/*
 * Selects shape frames from channel weights and adds their sparse per-vertex deltas, either to a
 * full copy of the vertex stream or to four chosen vertices. Both routes go through
 * ForEachWeightedFrame for the selection, FrameWeight for threshold and cap, and FrameDeltas for
 * the bounds of a frame's run, so changes there affect both. They differ in the lookup: the full
 * copy walks a frame's deltas in order, the four-vertex route searches them. No state is kept
 * between calls apart from one constant empty name.
 */
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/Crc32.h"

namespace
{
// Frames of a channel, or false when its run leaves the shapes or their full weights.
bool ChannelFrames(const BlendShapeData& shapes, const MeshBlendShapeChannel& channel)
{
    // A frame is usable only with both a shape and a full weight. With 5 shapes and 4 full
    // weights, frames is 4: a run at index 3 of length 1 passes, one of length 2 does not.
    const size_t frames = std::min(shapes.shapes.size(), shapes.fullWeights.size());
    // The index is compared with frames before the subtraction, which would otherwise wrap around.
    // Comparing lengths rather than a sum also avoids overflow.
    return channel.frameIndex >= 0 && channel.frameCount > 0 && size_t(channel.frameIndex) <= frames &&
           size_t(channel.frameCount) <= frames - size_t(channel.frameIndex);
}

// Calls apply(frameIndex, weight) for the frames a channel weight selects (weights as computed, the
// per-frame threshold and cap are the caller's).
template <class Apply>
void ForEachWeightedFrame(const BlendShapeApplyContext& context, Apply&& apply)
{
    const BlendShapeData& shapes = *context.shapes;
    // Channels beyond the supplied weights stay unapplied, and surplus weights are ignored.
    const size_t channels = std::min<size_t>(context.weightCount, shapes.channels.size());
    for (size_t i = 0; i < channels; ++i)
    {
        const float w = context.weights[i];
        // Written as a negated comparison so that NaN is skipped along with small and negative
        // weights.
        if (!(w > kBlendShapeWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = shapes.channels[i];
        if (!ChannelFrames(shapes, channel))
            continue;
        const uint32_t first = uint32_t(channel.frameIndex);
        const float* full = shapes.fullWeights.data() + first;
        // With one frame at full weight 100, a channel weight of 25 yields 0.25, and 150 yields
        // 1.5, which FrameWeight later cuts to 1.
        if (w < full[0] || channel.frameCount == 1)
        {
            apply(first, w / full[0]);
            continue;
        }
        // Stopping at frameCount - 2 keeps j + 1 inside the run. With full weights 20, 60, 100 and
        // w = 70, j becomes 1 and t = 10 / 40 = 0.25, so frame 1 gets 0.75 and frame 2 gets 0.25.
        int32_t j = 0;
        while (j < channel.frameCount - 2 && w > full[j + 1])
            ++j;
        // Past the last full weight t exceeds 1: for 50, 100 and w = 150, t is 2 and the lower
        // frame gets -1. FrameWeight drops the negative one and caps the other, leaving the last
        // frame fully applied.
        const float t = (w - full[j]) / (full[j + 1] - full[j]);
        apply(first + uint32_t(j), 1.0f - t);
        apply(first + uint32_t(j) + 1, t);
    }
}

// The weight a frame is applied with: 0 when it is to be skipped, else capped at 1 (NaN skips).
inline float FrameWeight(float weight)
{
    if (!(weight > kBlendShapeWeightEpsilon))
        return 0.0f;
    return weight > 1.0f ? 1.0f : weight;
}

// Goes through memcpy because the address is a plain byte offset into an interleaved stream, with
// no promise of float alignment or type.
inline void AddScaled(uint8_t* at, const Vector3f& delta, float weight)
{
    float value[3];
    std::memcpy(value, at, sizeof(value));
    value[0] += delta.x * weight;
    value[1] += delta.y * weight;
    value[2] += delta.z * weight;
    std::memcpy(at, value, sizeof(value));
}

// Chosen once per frame and passed as a template argument, so the loop over deltas has no channel
// tests at run time.
enum class FrameVariant
{
    kPosition,
    kPositionNormal,
    kPositionNormalTangent,
};

template <FrameVariant Variant>
void AddFrameDeltas(const BlendShapeVertex* deltas, uint32_t count, float weight, uint32_t vertexCount,
                    uint32_t stride, uint32_t tangentOffset, uint8_t* destination)
{
    for (uint32_t k = 0; k < count; ++k)
    {
        const BlendShapeVertex& delta = deltas[k];
        if (delta.index >= vertexCount)
            continue;
        // Widened before multiplying, so that index times stride cannot wrap at 32 bits.
        uint8_t* at = destination + size_t(delta.index) * stride;
        AddScaled(at, delta.vertex, weight);
        if constexpr (Variant != FrameVariant::kPosition)
            AddScaled(at + 12, delta.normal, weight);
        if constexpr (Variant == FrameVariant::kPositionNormalTangent)
            AddScaled(at + tangentOffset, delta.tangent, weight);
    }
}

// The frame's records, or null when its run leaves the deltas.
const BlendShapeVertex* FrameDeltas(const BlendShapeData& shapes, const MeshBlendShape& frame)
{
    // Tested by subtraction so that firstVertex + vertexCount cannot overflow. With 10 deltas, a
    // run at 8 of length 2 passes and one of length 3 fails.
    const size_t total = shapes.vertices.size();
    if (frame.firstVertex > total || frame.vertexCount > total - frame.firstVertex)
        return nullptr;
    return shapes.vertices.data() + frame.firstVertex;
}
} // namespace

// Can be called on its own, so it applies the weight threshold and cap itself;
// ForEachWeightedFrame hands over uncapped weights.
void BlendShapeFrameApply(uint32_t frameIndex, const BlendShapeData& shapes, float weight,
                          const BlendShapeApplyContext& context, uint8_t* destination)
{
    weight = FrameWeight(weight);
    // A stride under 12 bytes has no room for a position.
    if (weight == 0.0f || frameIndex >= shapes.shapes.size() || context.vertexStride < 12)
        return;
    const MeshBlendShape& frame = shapes.shapes[frameIndex];
    const BlendShapeVertex* deltas = FrameDeltas(shapes, frame);
    if (deltas == nullptr)
        return;
    const uint32_t tangentOffset = frame.hasNormals ? 24u : 12u;
    const uint32_t stride = context.vertexStride;
    const bool normals = context.wantNormals && frame.hasNormals && stride >= 24;
    // Tangents go in only together with normals, so they are written at offset 24 and need a
    // stride of at least 36. A stride of 24 falls back to position and normal. Only three floats
    // are changed, so bytes from 36 on keep their source values.
    const bool tangents =
        normals && context.wantTangents && frame.hasTangents && stride >= tangentOffset + 12;
    if (tangents)
        AddFrameDeltas<FrameVariant::kPositionNormalTangent>(
            deltas, frame.vertexCount, weight, context.vertexCount, stride, tangentOffset, destination);
    else if (normals)
        AddFrameDeltas<FrameVariant::kPositionNormal>(deltas, frame.vertexCount, weight, context.vertexCount,
                                                      stride, tangentOffset, destination);
    else
        AddFrameDeltas<FrameVariant::kPosition>(deltas, frame.vertexCount, weight, context.vertexCount,
                                                stride, tangentOffset, destination);
}

void BlendShapesApply(const BlendShapeApplyContext& context, uint8_t* destination)
{
    if (destination == nullptr || context.sourceVertices == nullptr)
        return;
    // Copied before the shape checks, so a mesh without shapes or weights still yields its base
    // vertices. The two buffers must not overlap, and the destination must hold the whole product.
    std::memcpy(destination, context.sourceVertices, size_t(context.vertexCount) * context.vertexStride);
    if (context.shapes == nullptr || context.weights == nullptr)
        return;
    ForEachWeightedFrame(context, [&](uint32_t frame, float weight)
                         { BlendShapeFrameApply(frame, *context.shapes, weight, context, destination); });
}

// Adds to what the arrays already hold, so the caller fills them with the base values first.
// Tangents are not handled here.
void BlendShapesApplyToFour(const BlendShapeApplyContext& context, const uint32_t (&vertices)[4],
                            float (&positions)[12], float (&normals)[12])
{
    if (context.shapes == nullptr || context.weights == nullptr)
        return;
    const BlendShapeData& shapes = *context.shapes;
    ForEachWeightedFrame(context,
                         [&](uint32_t frameIndex, float rawWeight)
                         {
                             const float weight = FrameWeight(rawWeight);
                             if (weight == 0.0f || frameIndex >= shapes.shapes.size())
                                 return;
                             const MeshBlendShape& frame = shapes.shapes[frameIndex];
                             const BlendShapeVertex* deltas = FrameDeltas(shapes, frame);
                             if (deltas == nullptr)
                                 return;
                             const bool withNormals = context.wantNormals && frame.hasNormals;
                             const BlendShapeVertex* end = deltas + frame.vertexCount;
                             for (int k = 0; k < 4; ++k)
                             {
                                 // Needs the frame's deltas in ascending index order with one
                                 // delta per vertex; only then does the result match
                                 // BlendShapesApply, which adds each delta it walks over.
                                 const BlendShapeVertex* found =
                                     std::lower_bound(deltas, end, vertices[k],
                                                      [](const BlendShapeVertex& d, uint32_t index)
                                                      { return d.index < index; });
                                 if (found == end || found->index != vertices[k])
                                     continue;
                                 // For k = 2 the components land in elements 2, 6 and 10.
                                 positions[k] += found->vertex.x * weight;
                                 positions[4 + k] += found->vertex.y * weight;
                                 positions[8 + k] += found->vertex.z * weight;
                                 if (withNormals)
                                 {
                                     normals[k] += found->normal.x * weight;
                                     normals[4 + k] += found->normal.y * weight;
                                     normals[8 + k] += found->normal.z * weight;
                                 }
                             }
                         });
}

// A linear scan; the result is also the position of that channel's weight in
// BlendShapeApplyContext::weights.
int32_t BlendShapeFindChannel(const BlendShapeData& shapes, uint32_t nameHash)
{
    for (size_t i = 0; i < shapes.channels.size(); ++i)
        if (shapes.channels[i].nameHash == nameHash)
            return int32_t(i);
    return -1;
}

const core::string& BlendShapeChannelName(const BlendShapeData& shapes, int32_t index)
{
    // Static because it is returned by reference and must outlive the call.
    static const core::string kEmpty;
    if (index < 0 || size_t(index) >= shapes.channels.size())
        return kEmpty;
    return shapes.channels[size_t(index)].name;
}

uint32_t BlendShapeNameHash(const char* name, size_t length)
{
    return ComputeCrc32(name, length);
}
