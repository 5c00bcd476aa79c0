/*
 * Checks how blend shape channels turn their weights into vertex offsets. One helper builds shapes
 * whose offsets are small whole numbers, another blends them onto a single zeroed vertex, and the
 * tests read single floats of the result, so an expected value is a sum of frame steps times frame
 * weights. Further tests damage the data on purpose, blend four vertices at once and look channels
 * up by the hash of their name. Each test builds its own shapes, so no state passes between them.
 */
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A channel per entry of `frames`; frame f of every channel moves vertex 0 by (f + 1, 0, 0) and its
// normal by (0, f + 1, 0) and its tangent by (0, 0, f + 1) (normals and tangents as flagged).
BlendShapeData MakeShapes(const std::vector<std::vector<float>>& frames, bool normals = true,
                          bool tangents = true)
{
    // `shapes` and `fullWeights` grow together and `vertices` gets one delta per frame, so a
    // frame, its full weight and its delta sit at the same position. For {{100}, {100, 200}}
    // channel 1 has frameIndex 1, and its second frame has firstVertex 2.
    BlendShapeData shapes;
    for (size_t c = 0; c < frames.size(); ++c)
    {
        MeshBlendShapeChannel channel;
        channel.name = core::string(("shape" + std::to_string(c)).c_str());
        channel.nameHash = BlendShapeNameHash(channel.name.data(), channel.name.size());
        // Read before this channel's frames are pushed; afterwards the size would point past them.
        channel.frameIndex = int32_t(shapes.shapes.size());
        channel.frameCount = int32_t(frames[c].size());
        for (size_t f = 0; f < frames[c].size(); ++f)
        {
            MeshBlendShape frame;
            frame.firstVertex = uint32_t(shapes.vertices.size());
            frame.vertexCount = 1;
            frame.hasNormals = normals;
            frame.hasTangents = tangents;
            BlendShapeVertex delta;
            const float step = float(f + 1);
            delta.vertex = Vector3f(step, 0, 0);
            delta.normal = Vector3f(0, step, 0);
            delta.tangent = Vector3f(0, 0, step);
            delta.index = 0;
            shapes.vertices.push_back(delta);
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(frames[c][f]);
        }
        shapes.channels.push_back(channel);
    }
    return shapes;
}

// One vertex of position, normal, tangent (40 bytes) at zero, blended with the weights.
std::vector<float> Apply(const BlendShapeData& shapes, const std::vector<float>& weights, bool normals = true,
                         bool tangents = true)
{
    const std::vector<float> source(10, 0.0f);
    // The source is all zeros and the output starts at -1, so a 0 read back proves that the float
    // was written. Floats 0 to 2 are the position, 3 to 5 the normal and 6 to 9 the tangent.
    std::vector<float> out(10, -1.0f);
    BlendShapeApplyContext context;
    context.sourceVertices = reinterpret_cast<const uint8_t*>(source.data());
    context.vertexCount = 1;
    context.vertexStride = 40;
    // The flags choose what is blended, not the layout: the stride stays 40 bytes and unwanted
    // normals and tangents still come through from the source.
    context.wantNormals = normals;
    context.wantTangents = tangents;
    context.weights = weights.data();
    context.weightCount = uint32_t(weights.size());
    context.shapes = &shapes;
    BlendShapesApply(context, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

struct WeightCase
{
    const char* name;
    std::vector<float> fullWeights;
    float weight;
    float expectedX; // frame f adds f + 1 to x at its weight
};

TEST(MeshBlendShapingTest, ChannelWeightsSelectAndWeighTheFrames)
{
    // Between two frames the weight is split linearly: 30 in {10, 20, 40} lies (30 - 20) / (40 -
    // 20) = 0.5 of the way, which gives 0.5 * 2 + 0.5 * 3 = 2.5. Below the first frame the split
    // is against zero, so 25 of 50 gives 0.5. The 0.00005 case needs a real cut-off, because
    // EXPECT_FLOAT_EQ would not take 0.0000005 for zero.
    const WeightCase cases[] = {
        {"one frame at full weight 100 and weight 150 applies fully", {100}, 150, 1.0f},
        {"one frame at half weight", {100}, 50, 0.5f},
        {"below the first frame of two", {50, 100}, 25, 0.5f},
        {"between frames 50 and 100 at 75 each applies with 0.5", {50, 100}, 75, 0.5f * 1 + 0.5f * 2},
        {"past the last frame only the last applies, capped", {50, 100}, 150, 2.0f},
        {"three frames, between the second and third", {10, 20, 40}, 30, 0.5f * 2 + 0.5f * 3},
        {"weight 0.00005 applies nothing", {100}, 0.00005f, 0.0f},
        {"a weight of zero applies nothing", {50, 100}, 0.0f, 0.0f},
    };
    for (const WeightCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BlendShapeData shapes = MakeShapes({c.fullWeights});
        const std::vector<float> out = Apply(shapes, {c.weight});
        EXPECT_FLOAT_EQ(out[0], c.expectedX);
        EXPECT_FLOAT_EQ(out[4], c.expectedX); // the normal's y got the same weights
        EXPECT_FLOAT_EQ(out[8], c.expectedX); // and the tangent's z
        EXPECT_EQ(out[9], 0.0f);              // w untouched
    }
}

TEST(MeshBlendShapingTest, NormalsAndTangentsFollowTheContextAndTheFrame)
{
    // Tangents move only together with normals: the third case wants tangents without normals, the
    // fourth has a frame with tangents but no normals, and in both the tangent stays put.
    struct Case
    {
        bool frameNormals, frameTangents, wantNormals, wantTangents;
        bool normalMoves, tangentMoves;
    } cases[] = {
        {true, true, true, true, true, true},    {true, true, true, false, true, false},
        {true, true, false, true, false, false}, {false, true, true, true, false, false},
        {true, false, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        const BlendShapeData shapes = MakeShapes({{100}}, c.frameNormals, c.frameTangents);
        const std::vector<float> out = Apply(shapes, {100}, c.wantNormals, c.wantTangents);
        EXPECT_EQ(out[0], 1.0f);
        EXPECT_EQ(out[4], c.normalMoves ? 1.0f : 0.0f);
        EXPECT_EQ(out[8], c.tangentMoves ? 1.0f : 0.0f);
    }
}

TEST(MeshBlendShapingTest, ChannelsAddUpAndWeightsPastTheChannelsAreIgnored)
{
    // Channel 1 at weight 200 is at its last frame and adds 2, channel 0 adds 1. With a single
    // weight, channel 1 has none and adds nothing.
    const BlendShapeData shapes = MakeShapes({{100}, {100, 200}});
    EXPECT_FLOAT_EQ(Apply(shapes, {100, 200})[0], 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(Apply(shapes, {100, 200, 500, 500})[0], 3.0f);
    EXPECT_FLOAT_EQ(Apply(shapes, {50})[0], 0.5f);
}

TEST(MeshBlendShapingTest, ShapesThatLeaveTheirArraysAreSkipped)
{
    BlendShapeData shapes = MakeShapes({{100}, {100}, {100}});
    shapes.vertices[0].index = 5;      // channel 0 names a vertex past the one there is
    shapes.shapes[1].firstVertex = 40; // channel 1's frame leaves the deltas
    shapes.channels[2].frameCount = 9; // channel 2's frames leave the shapes
    EXPECT_EQ(Apply(shapes, {100, 100, 100})[0], 0.0f);
    // Channel 2 becomes valid again and adds its 1 while the other two stay broken, so a skipped
    // channel does not stop the ones after it.
    shapes.channels[2].frameCount = 1;
    EXPECT_EQ(Apply(shapes, {100, 100, 100})[0], 1.0f);
}

TEST(MeshBlendShapingTest, FourVerticesAreFoundInEachFrame)
{
    BlendShapeData shapes;
    MeshBlendShape frame;
    frame.vertexCount = 3;
    frame.hasNormals = true;
    // The deltas go in by ascending vertex index, and each carries its index in x, so a result
    // shows which delta was used.
    for (uint32_t index : {2u, 5u, 9u})
    {
        BlendShapeVertex delta;
        delta.vertex = Vector3f(float(index), 1, 2);
        delta.normal = Vector3f(0, 0, float(index));
        delta.index = index;
        shapes.vertices.push_back(delta);
    }
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    const float weight = 50;
    BlendShapeApplyContext context;
    context.vertexCount = 10;
    context.vertexStride = 24;
    context.wantNormals = true;
    context.weights = &weight;
    context.weightCount = 1;
    context.shapes = &shapes;
    float positions[12] = {};
    float normals[12] = {};
    // The vertices are asked for out of order, and vertex 3 has no delta. The results lie by
    // component: four x, then four y, then four z. At weight 50 of 100, vertex 9 gets x = 0.5 * 9
    // = 4.5.
    BlendShapesApplyToFour(context, {9, 3, 2, 5}, positions, normals);
    const float expectedX[4] = {4.5f, 0, 1, 2.5f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(positions[k], expectedX[k]) << k;
        EXPECT_FLOAT_EQ(positions[4 + k], k == 1 ? 0.0f : 0.5f) << k;
        EXPECT_FLOAT_EQ(positions[8 + k], k == 1 ? 0.0f : 1.0f) << k;
        EXPECT_FLOAT_EQ(normals[8 + k], expectedX[k]) << k;
        EXPECT_EQ(normals[k], 0.0f);
    }
}

TEST(MeshBlendShapingTest, ChannelsAreFoundByTheCrcOfTheirName)
{
    EXPECT_EQ(BlendShapeNameHash("123456789", 9), 0xCBF43926u); // the CRC-32 check value
    const BlendShapeData shapes = MakeShapes({{100}, {100}, {100}});
    EXPECT_EQ(BlendShapeFindChannel(shapes, BlendShapeNameHash("shape2", 6)), 2);
    // The hash is case-sensitive, so a capital letter finds no channel and gives -1.
    EXPECT_EQ(BlendShapeFindChannel(shapes, BlendShapeNameHash("Shape2", 6)), -1);
    EXPECT_STREQ(
        std::string(BlendShapeChannelName(shapes, 1).data(), BlendShapeChannelName(shapes, 1).size()).c_str(),
        "shape1");
    // An index on either side of the range gives an empty name.
    EXPECT_EQ(BlendShapeChannelName(shapes, 3).size(), 0u);
    EXPECT_EQ(BlendShapeChannelName(shapes, -1).size(), 0u);
}
} // namespace
