/*
 * Checks how a blend tree turns parameter values into clip weights, a duration and a list of
 * weighted leaves. Each test builds nodes and their data with a TreeBuilder, then either calls one
 * weighting function on plain arrays or runs EvaluateBlendTree with buffers from Records and clip
 * lengths from Clips. The 2D weightings are also compared at seeded random points with
 * double-precision references written here; the directional ones turn down points where rounding
 * could pick another branch. Many output arrays are filled with odd values first, so that a weight
 * left unwritten shows up.
 */
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kPi = 3.14159265358979323846f;

// A workspace and an output for trees of up to `nodes` nodes.
struct Records
{
    // The vectors own the memory that the workspace and the output point into. They must keep
    // their size once the constructor has run, and a copy of this struct would still point at the
    // original's buffers.
    std::vector<float> m_NodeWeights, m_ChildWeights, m_FreeformWeights;
    std::vector<Vector2f> m_Points;
    std::vector<BlendTreeLeafOutput> m_Leaves;
    BlendTreeWorkspace m_Workspace;
    BlendTreeOutput m_Output;

    // Each array gets one entry per node. That is enough for the leaves and for the children of a
    // node too, as both are nodes of the tree themselves.
    explicit Records(uint32_t nodes)
        : m_NodeWeights(nodes), m_ChildWeights(nodes), m_FreeformWeights(nodes), m_Points(nodes),
          m_Leaves(nodes)
    {
        m_Workspace.m_NodeCount = nodes;
        m_Workspace.m_NodeWeights = m_NodeWeights.data();
        m_Workspace.m_ChildWeights = m_ChildWeights.data();
        m_Workspace.m_FreeformWeights = m_FreeformWeights.data();
        m_Workspace.m_FreeformPoints = m_Points.data();
        m_Output.m_Leaves = m_Leaves.data();
        m_Output.m_Capacity = nodes;
    }
    // Collects the filled slots in the order they are stored. A clip index of -1 marks a slot the
    // evaluation did not fill, so the size of the result is the number of weighted leaves.
    std::vector<BlendTreeLeafOutput> Weighted() const
    {
        std::vector<BlendTreeLeafOutput> leaves;
        for (const BlendTreeLeafOutput& leaf : m_Leaves)
            if (leaf.m_ClipIndex != -1)
                leaves.push_back(leaf);
        return leaves;
    }
};

// Clips of the lengths given (stop minus start).
struct Clips
{
    std::vector<ClipMuscleConstant> m_Constants;
    std::vector<const ClipMuscleConstant*> m_Pointers;
    BlendTreeClipList m_List;

    // The constants get their full size up front, so the addresses collected in the loop stay
    // valid.
    explicit Clips(const std::vector<float>& lengths) : m_Constants(lengths.size())
    {
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            // The start is not 0, so a length read from the stop time alone would be wrong: a clip
            // of length 2 stops at 2.5.
            m_Constants[i].m_StartTime = 0.5f;
            m_Constants[i].m_StopTime = 0.5f + lengths[i];
            m_Pointers.push_back(&m_Constants[i]);
        }
        // Taken only after the loop, since push_back may move the pointer array while it grows.
        m_List.m_Clips = m_Pointers.data();
        m_List.m_Count = uint32_t(m_Pointers.size());
    }
};

TEST(BlendTreeEvaluationTests, OneDimensionalWeightsFollowTheThresholds)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    };
    // Between two thresholds the weight is split by distance: 1.75 lies between 1 and 2 and gives
    // 0.25 and 0.75. Outside the range the end child takes it all. Children that share a threshold
    // equal to x each get 1, so the weights can then add up to 2.
    const std::vector<Case> cases = {
        {{0, 1, 2}, 0.5f, {0.5f, 0.5f, 0.0f}}, {{0, 1, 2}, 3.0f, {0, 0, 1}},
        {{0, 1, 2}, -4.0f, {1, 0, 0}},         {{0, 1, 2}, 1.0f, {0, 1, 0}},
        {{0, 1, 2}, 1.75f, {0, 0.25f, 0.75f}}, {{1, 1}, 1.0f, {1, 1}},
        {{0, 2, 2, 3}, 2.0f, {0, 1, 1, 0}},    {{5}, -1.0f, {1}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder builder;
        Blend1dDataConstant* data = builder.Thresholds(c.thresholds);
        // No case expects -7, so a child that the function leaves unwritten fails the comparison.
        std::vector<float> weights(c.thresholds.size(), -7.0f);
        Blend1DWeights(*data, weights.data(), c.x);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-6f) << "x " << c.x << " child " << i;
    }
}

// A negative value weighs 0 but still counts with its sign in the sum, and the division happens
// only when that sum is above 1. For -0.5, 0.8 and 0.9 the sum is 1.2, which gives 0, 0.667 and
// 0.75; for 0.3 and 0.4 it is 0.7 and nothing changes.
TEST(BlendTreeEvaluationTests, DirectWeightsClampNegativesAndNormalise)
{
    struct Case
    {
        std::vector<float> values;
        bool normalised;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {{0.8f, 0.6f}, true, {0.8f / 1.4f, 0.6f / 1.4f}},
        {{0.8f, 0.6f}, false, {0.8f, 0.6f}},
        {{-0.5f, 0.8f, 0.9f}, true, {0.0f, 0.8f / 1.2f, 0.9f / 1.2f}},
        {{-0.5f, 0.8f, 0.6f}, true, {0.0f, 0.8f, 0.6f}}, // the negative keeps the sum at 0.9: no division
        {{0.3f, 0.4f}, true, {0.3f, 0.4f}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder builder;
        std::vector<std::pair<uint32_t, float>> entries;
        std::vector<uint32_t> ids, children;
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            // Parameter i gets the id 100 + i, which the direct data below names for child i.
            entries.emplace_back(uint32_t(100 + i), c.values[i]);
            ids.push_back(uint32_t(100 + i));
            // Children are node indices and 0 is the root, so they start at 1. No nodes are built
            // for them, as the function is handed only the parent node and the parameters.
            children.push_back(uint32_t(i + 1));
        }
        Parameters parameters(builder, entries);
        BlendTreeNodeConstant* node = builder.Inner(BlendTreeType::kDirect, children);
        node->m_BlendDirectData.Set(builder.Direct(ids, c.normalised));
        std::vector<float> weights(c.values.size(), -7.0f);
        ComputeDirectBlendWeights(*node, parameters.m_Constant, parameters.m_Array, weights.data());
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-5f) << "child " << i;
    }
    // The figures of the normalised pair as stored values.
    EXPECT_NEAR(0.8f / 1.4f, 0.5714f, 1e-4f);
}

TEST(BlendTreeEvaluationTests, DirectChildWithoutParameterWeighsNothing)
{
    TreeBuilder builder;
    Parameters parameters(builder, {{100, 0.7f}});
    BlendTreeNodeConstant* node = builder.Inner(BlendTreeType::kDirect, {1, 2, 3});
    // Neither 0 nor 555 is the id of a parameter here, so both children weigh 0. The first keeps
    // its 0.7 although normalising is on, because the sum does not pass 1.
    node->m_BlendDirectData.Set(builder.Direct({100, 0, 555}, true));
    float weights[3] = {-1, -1, -1};
    ComputeDirectBlendWeights(*node, parameters.m_Constant, parameters.m_Array, weights);
    EXPECT_FLOAT_EQ(weights[0], 0.7f);
    EXPECT_EQ(weights[1], 0.0f);
    EXPECT_EQ(weights[2], 0.0f);
}

TEST(BlendTreeEvaluationTests, EvaluationListsWeightedLeavesWithTheirLeafIndices)
{
    TreeBuilder builder;
    // 1.5 lies halfway between the thresholds 1 and 2, so the first leaf weighs 0 and the other
    // two 0.5 each.
    Parameters parameters(builder, {{7, 1.5f}});
    BlendTreeNodeConstant* root = builder.Inner(BlendTreeType::kSimple1D, {1, 2, 3}, 7);
    root->m_Blend1dData.Set(builder.Thresholds({0, 1, 2}));
    BlendTreeNodeConstant* middle = builder.Leaf(4, 2.0f);
    middle->m_CycleOffset = 0.25f;
    middle->m_Mirror = true;
    BlendTreeNodeConstant* last = builder.Leaf(5, 0.0f);
    // The order in this list gives the node indices, which the root's children 1, 2 and 3 refer
    // to.
    BlendTreeConstant* tree = builder.Tree({root, builder.Leaf(3), middle, last});
    // Clip indices point into this list, so the leaves with clips 4 and 5 have the lengths 3 and
    // 4.
    Clips clips({1, 1, 1, 1, 3.0f, 4.0f});
    Records records(4);

    EvaluateBlendTree(*tree, parameters.m_Constant, parameters.m_Array, records.m_Workspace, records.m_Output,
                      clips.m_List);

    std::vector<BlendTreeLeafOutput> leaves = records.Weighted();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_FLOAT_EQ(leaves[0].m_Weight, 0.5f);
    // The clip index comes from the node, while the leaf index is the leaf's place among the
    // leaves of the tree; for node 2 these are 4 and 1.
    EXPECT_EQ(leaves[0].m_ClipIndex, 4);
    EXPECT_EQ(leaves[0].m_LeafIndex, 1); // the unweighted first leaf still counts
    // The reciprocal of the leaf's own duration of 2; the length of the clip plays no part in it.
    EXPECT_FLOAT_EQ(leaves[0].m_ReciprocalDuration, 0.5f);
    EXPECT_FLOAT_EQ(leaves[0].m_CycleOffset, 0.25f);
    EXPECT_TRUE(leaves[0].m_Mirror);
    EXPECT_EQ(leaves[1].m_ClipIndex, 5);
    EXPECT_EQ(leaves[1].m_LeafIndex, 2);
    EXPECT_FLOAT_EQ(leaves[1].m_ReciprocalDuration, 1.0f); // a leaf duration of 0 plays at speed 1
    // |3 x 2| x 0.5 + |4 x 0| x 0.5
    EXPECT_FLOAT_EQ(records.m_Output.m_Duration, 3.0f);
}

// The weighted sum of the lengths is divided by the weight sum when that lies between 0 and 1. For
// 0.5 and -3 the second leaf weighs 0, so the duration is 2 x 0.5 / 0.5 = 2. With no weight at all
// it falls back to 1.
TEST(BlendTreeEvaluationTests, DurationFollowsTheLeafWeightSum)
{
    struct Case
    {
        std::vector<float> values; // the direct parameters of two leaves, clips of length 2
        float expectedDuration;
        size_t expectedLeaves;
    };
    const std::vector<Case> cases = {
        {{0.25f, 0.25f}, 2.0f, 2}, // (2 x 0.25 + 2 x 0.25) / 0.5
        {{0.0f, 0.0f}, 1.0f, 0},   // nothing weighted
        {{1.0f, 1.0f}, 4.0f, 2},   // a sum past 1 is left as it is
        {{0.5f, -3.0f}, 2.0f, 1},
    };
    for (const Case& c : cases)
    {
        TreeBuilder builder;
        Parameters parameters(builder, {{11, c.values[0]}, {12, c.values[1]}});
        BlendTreeNodeConstant* root = builder.Inner(BlendTreeType::kDirect, {1, 2});
        // Normalising is off, so weight sums below and above 1 reach the duration step unchanged.
        root->m_BlendDirectData.Set(builder.Direct({11, 12}, false));
        BlendTreeConstant* tree = builder.Tree({root, builder.Leaf(0), builder.Leaf(1)});
        Clips clips({2.0f, 2.0f});
        Records records(3);
        EvaluateBlendTree(*tree, parameters.m_Constant, parameters.m_Array, records.m_Workspace,
                          records.m_Output, clips.m_List);
        EXPECT_FLOAT_EQ(records.m_Output.m_Duration, c.expectedDuration) << c.values[0] << " " << c.values[1];
        EXPECT_EQ(records.Weighted().size(), c.expectedLeaves);
    }
}

TEST(BlendTreeEvaluationTests, MissingOrUnusableInputsWeighAsZero)
{
    struct Case
    {
        const char* what;
        bool parameterPresent;
        float value;
        uint32_t clipCount; // clips the list holds (lengths 2); fewer than the leaves name leaves lengths 0
        std::vector<float> expectedWeights;
        float expectedDuration;
    };
    // Thresholds -1, 0, 1: the value 0 selects the middle child alone.
    const std::vector<Case> cases = {
        {"missing parameter", false, 0.0f, 3, {0, 1, 0}, 2.0f},
        {"not a number", true, std::nanf(""), 3, {0, 1, 0}, 2.0f},
        {"present", true, 0.5f, 3, {0, 0.5f, 0.5f}, 2.0f},
        {"clip past the list", true, 0.0f, 1, {0, 1, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        TreeBuilder builder;
        // The root asks for parameter 9. The first case stores its value under 10 instead, so the
        // lookup finds nothing and the input counts as 0.
        Parameters parameters(builder, {{c.parameterPresent ? 9u : 10u, c.value}});
        BlendTreeNodeConstant* root = builder.Inner(BlendTreeType::kSimple1D, {1, 2, 3}, 9);
        root->m_Blend1dData.Set(builder.Thresholds({-1, 0, 1}));
        BlendTreeConstant* tree = builder.Tree({root, builder.Leaf(0), builder.Leaf(1), builder.Leaf(2)});
        // With one clip in the list, the middle leaf's clip 1 lies past the end. The leaf is still
        // listed with weight 1, but its length counts as 0, which makes the duration 0 and not the
        // fallback of 1.
        Clips clips(std::vector<float>(c.clipCount, 2.0f));
        Records records(4);
        // Earlier values in the scratch must not leak into this evaluation.
        std::fill(records.m_ChildWeights.begin(), records.m_ChildWeights.end(), 0.3f);
        EvaluateBlendTree(*tree, parameters.m_Constant, parameters.m_Array, records.m_Workspace,
                          records.m_Output, clips.m_List);
        // Leaves that are not listed keep the 0 set here. The others are placed by leaf index, as
        // their position in the list depends on which leaves have weight.
        std::vector<float> weights(3, 0.0f);
        for (const BlendTreeLeafOutput& leaf : records.Weighted())
            weights[size_t(leaf.m_LeafIndex)] = leaf.m_Weight;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(weights[i], c.expectedWeights[i], 1e-6f) << c.what << " child " << i;
        EXPECT_FLOAT_EQ(records.m_Output.m_Duration, c.expectedDuration) << c.what;
    }
}

TEST(BlendTreeEvaluationTests, NestedNodesMultiplyTheirWeightsAndUnknownTypesWeighNothing)
{
    TreeBuilder builder;
    // The root splits 0.25 into 0.75 for the inner node and 0.25 for the unknown one; the inner
    // node halves its share, which leaves 0.375 for each of its leaves.
    Parameters parameters(builder, {{1, 0.25f}, {2, 0.5f}});
    BlendTreeNodeConstant* root = builder.Inner(BlendTreeType::kSimple1D, {1, 2}, 1);
    root->m_Blend1dData.Set(builder.Thresholds({0, 1}));
    BlendTreeNodeConstant* inner = builder.Inner(BlendTreeType::kSimple1D, {3, 4}, 2);
    inner->m_Blend1dData.Set(builder.Thresholds({0, 1}));
    // A value that the evaluation has no weighting for. The node has a share of 0.25 to pass on,
    // so its leaf would be listed if the child weight were anything but 0.
    BlendTreeNodeConstant* unknown = builder.Inner(BlendTreeType(5), {5}, 2);
    BlendTreeConstant* tree =
        builder.Tree({root, inner, unknown, builder.Leaf(0), builder.Leaf(1), builder.Leaf(2)});
    Clips clips({1, 1, 1});
    Records records(6);
    // Without clearing, the unknown node would pass this stale 0.9 on to its leaf, which would
    // turn up as a third entry.
    std::fill(records.m_ChildWeights.begin(), records.m_ChildWeights.end(), 0.9f);
    EvaluateBlendTree(*tree, parameters.m_Constant, parameters.m_Array, records.m_Workspace, records.m_Output,
                      clips.m_List);
    std::vector<BlendTreeLeafOutput> leaves = records.Weighted();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_FLOAT_EQ(leaves[0].m_Weight, 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(leaves[1].m_Weight, 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(records.m_Output.m_Duration, 1.0f); // 0.75 of length 1, divided by 0.75
}

TEST(BlendTreeEvaluationTests, TreeLargerThanItsRecordsEvaluatesToNothing)
{
    TreeBuilder builder;
    Parameters parameters(builder, {{1, 0.5f}});
    // Child 9 lies past the three nodes built below, so reading it without a bounds check would
    // leave the node array.
    BlendTreeNodeConstant* root = builder.Inner(BlendTreeType::kSimple1D, {1, 2, 9}, 1);
    root->m_Blend1dData.Set(builder.Thresholds({0, 1, 2}));
    BlendTreeConstant* tree = builder.Tree({root, builder.Leaf(0), builder.Leaf(1)});
    Clips clips({1, 1});
    {
        // Two entries for a tree of three nodes: the evaluation has to stop before it writes any
        // weights, leaving the leaf list empty and the duration at its fallback of 1.
        Records small(2);
        EvaluateBlendTree(*tree, parameters.m_Constant, parameters.m_Array, small.m_Workspace, small.m_Output,
                          clips.m_List);
        EXPECT_TRUE(small.Weighted().empty());
        EXPECT_FLOAT_EQ(small.m_Output.m_Duration, 1.0f);
    }
    // A child index past the nodes is passed over; the others still weigh in.
    Records records(3);
    EvaluateBlendTree(*tree, parameters.m_Constant, parameters.m_Array, records.m_Workspace, records.m_Output,
                      clips.m_List);
    // At 0.5 the two real leaves weigh 0.5 each, so both are listed in spite of the bad index
    // beside them.
    EXPECT_EQ(records.Weighted().size(), 2u);
}

TEST(BlendTreeEvaluationTests, SimpleDirectionalAtTheOrigin)
{
    struct Case
    {
        std::vector<Vector2f> positions;
        Vector2f p;
        std::vector<float> expected;
    };
    // Without a child at the centre the weight at the origin is spread evenly; with one there,
    // that child takes it all. A single child gets 1 wherever the point lies, here even on the far
    // side of the origin.
    const std::vector<Case> cases = {
        {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {{{1, 0}, {0, 0}, {-1, 0}}, {0, 0}, {0, 1, 0}},
        {{{1, 0}, {0, 0}, {0, 0}}, {0.5f, 0}, {0, 0, 0}}, // two centres: nothing
        {{{3, 4}}, {-2, 1}, {1}},
    };
    for (const Case& c : cases)
    {
        TreeBuilder builder;
        Blend2dDataConstant* data = builder.Points(c.positions, false);
        std::vector<float> weights(c.positions.size(), -7.0f);
        Blend2DSimpleDirectionalWeights(*data, weights.data(), c.p.x, c.p.y);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-6f) << "child " << i;
    }
}

// Inside the diamond of four directions around a centre, the weights are the barycentric coordinates of
// p: they add up to 1 and rebuild p from the positions.
TEST(BlendTreeEvaluationTests, SimpleDirectionalWeightsRebuildThePointInsideTheDiamond)
{
    TreeBuilder builder;
    const std::vector<Vector2f> positions = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    Blend2dDataConstant* data = builder.Points(positions, false);
    // The fixed seed gives the same points on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    int checked = 0;
    while (checked < 1000)
    {
        Vector2f p(coordinate(random), coordinate(random));
        // Points close to the edge of the diamond are left out, as rounding could put them on the
        // other side, where the weights no longer rebuild p. The origin is a case of its own and
        // is tested separately.
        if (std::fabs(p.x) + std::fabs(p.y) > 0.999f || (p.x == 0.0f && p.y == 0.0f))
            continue;
        ++checked;
        float weights[5];
        Blend2DSimpleDirectionalWeights(*data, weights, p.x, p.y);
        Vector2f rebuilt(0, 0);
        float sum = 0.0f;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            // The weight of the centre is what the others leave of 1, so near the edge rounding
            // may take it slightly below 0.
            ASSERT_GE(weights[i], -1e-5f);
            rebuilt = rebuilt + positions[i] * weights[i];
            sum += weights[i];
        }
        ASSERT_NEAR(sum, 1.0f, 1e-5f) << p.x << " " << p.y;
        ASSERT_NEAR(rebuilt.x, p.x, 1e-5f);
        ASSERT_NEAR(rebuilt.y, p.y, 1e-5f);
    }
}

// Compares a weighting with its reference at 1,000 seeded points of the square [-range, range]^2 that
// the reference accepts.
void CompareAtSeededPoints(size_t children, uint32_t seed, float range, double tolerance,
                           const std::function<bool(Vector2f, std::vector<double>&)>& reference,
                           const std::function<void(Vector2f, float*)>& weigh)
{
    // Seed and range come from the caller, so each layout gets its own repeatable set of points.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-range, range);
    std::vector<float> weights(children);
    std::vector<double> expected;
    int checked = 0;
    // Only accepted points count towards the 1,000, so the loop ends only if the reference accepts
    // a fair part of the square.
    while (checked < 1000)
    {
        Vector2f p(coordinate(random), coordinate(random));
        if (!reference(p, expected))
            continue;
        ++checked;
        // The buffer is not cleared between points, so the function has to write every child each
        // time; a skipped one would keep the value of the previous point.
        weigh(p, weights.data());
        // ASSERT_NEAR returns from the enclosing function, which is why this helper returns void.
        // A mismatch ends the comparison of this layout, but the calling test goes on with the
        // next one.
        for (size_t i = 0; i < children; ++i)
            ASSERT_NEAR(weights[i], expected[i], tolerance) << "at " << p.x << " " << p.y << " child " << i;
    }
}

// A plain reading of the simple directional weighting in double precision; false when p lies so close
// to a child's direction, or the remainder so close to its limits, that float rounding may choose
// differently.
bool ReferenceSimpleDirectional(const std::vector<Vector2f>& c, Vector2f p, std::vector<double>& w)
{
    const size_t n = c.size();
    w.assign(n, 0.0);
    const double px = p.x, py = p.y;
    // centre is the child at the origin, g the child nearest to p in angle on its clockwise side
    // and f the nearest on the other side; -1 means none was found.
    int centre = -1, f = -1, g = -1;
    // The start lies below any projection that the points and children used here can reach, so the
    // first child on a side is always taken.
    double bestF = -100000.0, bestG = -100000.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double cx = c[i].x, cy = c[i].y;
        const double length = std::sqrt(cx * cx + cy * cy);
        if (length == 0.0)
        {
            centre = int(i);
            continue;
        }
        const double ux = cx / length, uy = cy / length;
        // u is the length of p along the child's direction, so the largest u on a side belongs to
        // the smallest angle. The sign of side tells which side the child is on: for a child at
        // (1, 0) and p at (0.25, 0.5) it is +0.5, which makes the child a candidate for g.
        const double u = px * ux + py * uy;
        const double side = ux * py - uy * px;
        // As the direction has length 1, this is the distance of p from the line through the child
        // and the origin. It covers the far half of the line too, where the sign flips as well.
        if (std::fabs(side) < 1e-3)
            return false;
        if (side > 0.0 && u > bestG)
        {
            bestG = u;
            g = int(i);
        }
        else if (side < 0.0 && u > bestF)
        {
            bestF = u;
            f = int(i);
        }
    }
    // r is the share not given to f and g. If one of them is missing it stays 1 and goes to the
    // centre, or to all the children.
    double r = 1.0;
    if (f >= 0 && g >= 0)
    {
        const double fx = c[f].x, fy = c[f].y, gx = c[g].x, gy = c[g].y;
        // Solves p = a x g + b x f by Cramer's rule. With g = (1, 0), f = (0, 1) and p = (0.25,
        // 0.5), d is 1, a is 0.25, b is 0.5, and r is the 0.25 left over.
        const double d = fy * gx - fx * gy;
        const double a = (px * fy - py * fx) / d, b = (py * gx - px * gy) / d;
        r = 1.0 - a - b;
        // At a + b = 0 the remainder passes 1 and the pair's weights are dropped, which can be a
        // jump, so points near it are not compared.
        if (std::fabs(a + b) < 1e-3)
            return false;
        // p lies beyond the line between f and g: both are divided by their sum and no remainder
        // is left. With p = (1, 1) in the example above, a and b are 1, r is -1, and each child
        // gets 0.5.
        if (r < 0.0)
        {
            w[g] = a / (a + b);
            w[f] = b / (a + b);
            r = 0.0;
        }
        else if (r > 1.0)
            r = 1.0;
        else
        {
            w[g] = a;
            w[f] = b;
        }
    }
    // The remainder goes to the centre if there is one; otherwise each child gets an equal part of
    // it, f and g on top of their own weights.
    if (centre >= 0)
        w[centre] = r;
    else
        for (double& v : w)
            v += r / double(n);
    return true;
}

TEST(BlendTreeEvaluationTests, SimpleDirectionalMatchesAPlainReference)
{
    // The first layout has no centre, so its remainder is spread out; the second has one. In the
    // third the two directions are 90 degrees apart on one side, which leaves 270 degrees on the
    // other.
    const std::vector<std::vector<Vector2f>> layouts = {
        {{1, 0}, {0.5f, 1.5f}, {-1, 0.7f}, {-0.3f, -1}, {1.2f, -0.8f}},
        {{0, 0}, {1, 0}, {0.5f, 1.5f}, {-1, 0.7f}, {-0.3f, -1}},
        {{0, 0}, {2, 1}, {-0.5f, 1}}, // a wide gap: p beyond it takes the remainder at the centre
    };
    for (size_t l = 0; l < layouts.size(); ++l)
    {
        SCOPED_TRACE("layout " + std::to_string(l));
        const std::vector<Vector2f>& positions = layouts[l];
        TreeBuilder builder;
        Blend2dDataConstant* data = builder.Points(positions, false);
        // The range of 2.5 goes past the outermost child, so points outside the shape of the
        // children are compared as well.
        CompareAtSeededPoints(
            positions.size(), uint32_t(31 + l), 2.5f, 1e-4,
            [&](Vector2f p, std::vector<double>& expected)
            { return ReferenceSimpleDirectional(positions, p, expected); },
            [&](Vector2f p, float* weights) { Blend2DSimpleDirectionalWeights(*data, weights, p.x, p.y); });
    }
}

// A plain reading of the freeform directional gradient bands in double precision, from the pair
// vectors and scales stored in the data; false when p lies almost on a child's line through the
// origin, where the angle's sign may round either way.
bool ReferenceFreeformDirectional(const Blend2dDataConstant& data, const std::vector<Vector2f>& c, Vector2f p,
                                  std::vector<double>& w)
{
    const size_t n = c.size();
    const double pi = 3.14159265358979323846;
    const double px = p.x, py = p.y, pm = std::sqrt(px * px + py * py);
    // An angle stays 0 when the child or p is at the origin, as no direction exists there; the
    // pair loop below handles those cases.
    std::vector<double> angle(n, 0.0), difference(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double cx = c[i].x, cy = c[i].y, cm = std::sqrt(cx * cx + cy * cy);
        if (pm != 0.0 && cm != 0.0)
        {
            const double cross = cx * py - cy * px;
            // The cross product is the two lengths times the sine of the angle, so the limit is
            // relative: points within about 0.001 radians of the line are dropped, however far out
            // they lie.
            if (std::fabs(cross) < 1e-3 * pm * cm)
                return false;
            // Rounding can take the quotient just past 1, for which acos gives no number; the
            // clamp prevents that.
            angle[i] = std::acos(std::clamp((px * cx + py * cy) / (pm * cm), -1.0, 1.0));
            if (cross < 0.0)
                angle[i] = -angle[i];
        }
        // Tells how much farther out p lies than the child, negative when it is closer to the
        // origin. The magnitude is the one stored in the data.
        difference[i] = pm - double(data.m_ChildMagnitudeArray[i]);
    }
    auto atOrigin = [&](size_t i) { return c[i].x == 0.0f && c[i].y == 0.0f; };
    w.assign(n, 0.0);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // The weight starts at a cap set by the angle alone: 1 for a child in the direction of p,
        // 0.5 at a right angle and 0 for one directly opposite.
        double weight = 1.0 - std::fabs(angle[i]) / pi;
        for (size_t j = 0; j < n; ++j)
        {
            if (j == i)
                continue;
            // The entry at j * n + i leads from child i to child j, its x being the angle and its
            // y the scaled difference in magnitude.
            const Vector2f v = data.m_ChildPairVectorArray[j * n + i];
            double vx = v.x;
            const double vy = v.y;
            const double m = difference[i] * double(data.m_ChildPairAvgMagInvArray[j * n + i]);
            double a = angle[i];
            // A child at the origin has no angle of its own, so the pair's angle is taken from p
            // and the other child. Children in the same direction compare by magnitude only, and
            // with p at the origin its angle is taken as that of the pair.
            if (atOrigin(i))
                vx = angle[j];
            else if (atOrigin(j))
                vx = angle[i];
            else if (vx == 0.0)
                a = 0.0;
            else if (pm == 0.0)
                a = vx;
            // h falls from 1 at child i to 0 at child j along the pair vector, and the smallest h
            // over all j limits the weight of i.
            const double h = 1.0 - (a * vx + m * vy) / (vx * vx + vy * vy);
            // p is level with child j or beyond it, so i gets nothing, whatever the remaining
            // pairs say.
            if (h <= 0.0)
            {
                weight = 0.0;
                break;
            }
            weight = std::min(weight, h);
        }
        w[i] = weight;
        sum += weight;
    }
    // With no child in band the weights are spread evenly, which also avoids dividing by 0.
    for (double& v : w)
        v = sum > 0.0 ? v / sum : 1.0 / double(n);
    return true;
}

TEST(BlendTreeEvaluationTests, FreeformDirectionalMatchesAPlainReference)
{
    const std::vector<std::vector<Vector2f>> layouts = {
        {{1, 0}, {0, 2}, {-1.5f, 0.5f}, {0.2f, -1}, {2, 2}},
        {{0, 0}, {1, 0.2f}, {-0.4f, 1.5f}, {-1.2f, -0.6f}, {0.8f, -1.4f}},
    };
    for (size_t l = 0; l < layouts.size(); ++l)
    {
        SCOPED_TRACE("layout " + std::to_string(l));
        const std::vector<Vector2f>& positions = layouts[l];
        TreeBuilder builder;
        Blend2dDataConstant* data = builder.Points(positions, true);
        // The weighting function gets its scratch from the caller, with one float and one point
        // per child.
        std::vector<float> scratch(positions.size());
        std::vector<Vector2f> points(positions.size());
        // The tolerance is wider than for the simple weighting, as the float side goes through
        // angles and stored pair scales.
        CompareAtSeededPoints(
            positions.size(), uint32_t(57 + l), 3.0f, 1e-3,
            [&](Vector2f p, std::vector<double>& expected)
            { return ReferenceFreeformDirectional(*data, positions, p, expected); },
            [&](Vector2f p, float* weights)
            { Blend2DFreeformDirectionalWeights(*data, weights, scratch.data(), points.data(), p.x, p.y); });
    }
}

// Both children lie on one line, so the determinant that splits p between them is 0. p sits at a
// right angle to that line, gets no share from either child, and the whole weight is halved
// between them.
TEST(BlendTreeEvaluationTests, SimpleDirectionalOppositeChildrenDoNotDivideByZero)
{
    TreeBuilder builder;
    Blend2dDataConstant* data = builder.Points({{0, 1}, {0, -1}}, false);
    float weights[2];
    Blend2DSimpleDirectionalWeights(*data, weights, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(weights[0], 0.5f);
    EXPECT_FLOAT_EQ(weights[1], 0.5f);
}

// A plain reading of the Cartesian gradient bands in double precision.
std::vector<double> ReferenceCartesian(const std::vector<Vector2f>& c, Vector2f p)
{
    size_t n = c.size();
    std::vector<double> w(n, 1.0);
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            if (i == j)
                continue;
            // v leads from child i to child j. The children must all lie at different places,
            // since two at one place would divide by 0 below.
            double vx = double(c[j].x) - c[i].x, vy = double(c[j].y) - c[i].y;
            // h is 1 on child i and 0 on child j, and moving across the line between them does not
            // change it. For children at (0, 0) and (1, 0) and p at (0.25, 7) the first gets 0.75
            // and the second 0.25.
            double h =
                1.0 - ((double(p.x) - c[i].x) * vx + (double(p.y) - c[i].y) * vy) / (vx * vx + vy * vy);
            w[i] = std::min(w[i], std::max(h, 0.0));
        }
        sum += w[i];
    }
    for (double& v : w)
        v = sum > 0.0 ? v / sum : 1.0 / double(n);
    return w;
}

TEST(BlendTreeEvaluationTests, FreeformCartesianMatchesAPlainReference)
{
    TreeBuilder builder;
    const std::vector<Vector2f> positions = {{0, 0}, {1, 0}, {0, 1.5f}, {-1, 0.2f}, {0.3f, -1}, {1, 1}};
    Blend2dDataConstant* data = builder.Points(positions, false);
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    std::vector<float> weights(positions.size()), scratch(positions.size());
    std::vector<Vector2f> points(positions.size());
    // No points are turned down here, unlike in the directional comparisons: the bands and their
    // clamp change without jumps, so rounding moves a weight only slightly.
    for (int k = 0; k < 1000; ++k)
    {
        Vector2f p(coordinate(random), coordinate(random));
        Blend2DFreeformCartesianWeights(*data, weights.data(), scratch.data(), points.data(), p.x, p.y);
        std::vector<double> expected = ReferenceCartesian(positions, p);
        for (size_t i = 0; i < positions.size(); ++i)
            ASSERT_NEAR(weights[i], expected[i], 1e-4) << p.x << " " << p.y << " child " << i;
    }
    // On a child its weight is 1.
    for (size_t k = 0; k < positions.size(); ++k)
    {
        Blend2DFreeformCartesianWeights(*data, weights.data(), scratch.data(), points.data(), positions[k].x,
                                        positions[k].y);
        // On child k the band of any other child towards k reads 0, so only k keeps weight and
        // normalising leaves it at 1.
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(weights[i], i == k ? 1.0f : 0.0f, 1e-5f);
    }
}

// With scales that match the distances the nearest child keeps at least 0.5 in each of its bands,
// so the sum cannot reach 0. The test therefore overwrites the scales to reach the even spread.
TEST(BlendTreeEvaluationTests, FreeformCartesianWithNoChildInBandSpreadsEvenly)
{
    // Pair scales that put every child outside its band at p (each band reads 1 - 2): the weights sum to 0.
    TreeBuilder builder;
    const std::vector<Vector2f> positions = {{0, 0}, {1, 0}, {2, 0}};
    Blend2dDataConstant* data = builder.Points(positions, false);
    const Vector2f p(5.0f, 5.0f);
    // Each scale is 2 divided by the dot product it will be multiplied with. For i = 0 and j = 1
    // the dot product is 5 and the scale 0.4, so the band reads 1 - 2 = -1 and clamps to 0. p.x
    // differs from the x of all the children, so no dot product is 0.
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            if (i != j)
                data->m_ChildPairAvgMagInvArray[j * 3 + i] =
                    2.0f / Dot(p - positions[i], data->m_ChildPairVectorArray[j * 3 + i]);
    float weights[3], scratch[3];
    Vector2f points[3];
    Blend2DFreeformCartesianWeights(*data, weights, scratch, points, p.x, p.y);
    for (float w : weights)
        EXPECT_FLOAT_EQ(w, 1.0f / 3.0f);
}

// The result is positive when to lies counterclockwise of from: (1, 0) to (0, 1) gives a quarter
// turn, the reverse its negative. A zero vector has no direction and gives 0.
float SignedAngle(Vector2f from, Vector2f to)
{
    float m = Magnitude(from) * Magnitude(to);
    if (m == 0.0f)
        return 0.0f;
    float angle = std::acos(std::clamp(Dot(from, to) / m, -1.0f, 1.0f));
    return from.x * to.y - from.y * to.x < 0.0f ? -angle : angle;
}

TEST(BlendTreeEvaluationTests, FreeformDirectionalIsOneOnEachChildAndNormalisedBetween)
{
    TreeBuilder builder;
    const std::vector<Vector2f> positions = {{1, 0}, {0, 2}, {-1.5f, 0.5f}, {0.2f, -1}, {2, 2}};
    Blend2dDataConstant* data = builder.Points(positions, true);
    std::vector<float> weights(positions.size()), scratch(positions.size());
    std::vector<Vector2f> points(positions.size());
    // The weights have to be 1 and 0 at the children themselves, so that each clip plays alone at
    // its own position.
    for (size_t k = 0; k < positions.size(); ++k)
    {
        Blend2DFreeformDirectionalWeights(*data, weights.data(), scratch.data(), points.data(),
                                          positions[k].x, positions[k].y);
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(weights[i], i == k ? 1.0f : 0.0f, 1e-4f) << "on child " << k << " child " << i;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    for (int k = 0; k < 1000; ++k)
    {
        Vector2f p(coordinate(random), coordinate(random));
        Blend2DFreeformDirectionalWeights(*data, weights.data(), scratch.data(), points.data(), p.x, p.y);
        float sum = 0.0f;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            ASSERT_GE(weights[i], 0.0f);
            // The division by the sum is rounded, so a weight may end up a hair above 1.
            ASSERT_LE(weights[i], 1.0f + 1e-6f);
            sum += weights[i];
            // The angle scratch holds the signed angle from the child to p.
            ASSERT_NEAR(points[i].x, SignedAngle(positions[i], p), 1e-4f);
        }
        ASSERT_NEAR(sum, 1.0f, 1e-5f);
    }
    // At the origin with no child there every angle is 0 and the weights still add up to 1.
    Blend2DFreeformDirectionalWeights(*data, weights.data(), scratch.data(), points.data(), 0.0f, 0.0f);
    float sum = 0.0f;
    for (float w : weights)
        sum += w;
    // Only the sum is checked here, as the share of each child at the origin depends on its
    // distance from it.
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_LT(std::fabs(points[0].x), kPi);
}

TEST(BlendTreeEvaluationTests, ComputeBlendWeightsDispatchesOnTheType)
{
    TreeBuilder builder;
    BlendTreeNodeConstant* oneD = builder.Inner(BlendTreeType::kSimple1D, {1, 2});
    oneD->m_Blend1dData.Set(builder.Thresholds({0, 1}));
    // A known type whose data is never set, as opposed to the unknown type on the next line; both
    // have to fail in the same way.
    BlendTreeNodeConstant* noData = builder.Inner(BlendTreeType::kFreeformCartesian2D, {1, 2});
    BlendTreeNodeConstant* unknown = builder.Inner(BlendTreeType(9), {1, 2});
    Records records(3);
    float weights[2] = {5, 5};
    // A one-dimensional node takes its position from the first of the two coordinates; 0.25
    // between the thresholds 0 and 1 gives 0.75 and 0.25.
    EXPECT_TRUE(ComputeBlendWeights(*oneD, records.m_Workspace, weights, 0.25f, 0.0f));
    EXPECT_FLOAT_EQ(weights[0], 0.75f);
    EXPECT_FLOAT_EQ(weights[1], 0.25f);
    for (BlendTreeNodeConstant* node : {noData, unknown})
    {
        // Refilled for each node, so the zeros below prove that a failing call clears the weights
        // itself and leaves no old values to a caller that ignores the result.
        weights[0] = weights[1] = 5;
        EXPECT_FALSE(ComputeBlendWeights(*node, records.m_Workspace, weights, 0.25f, 0.0f));
        EXPECT_EQ(weights[0], 0.0f);
        EXPECT_EQ(weights[1], 0.0f);
    }
}
} // namespace
