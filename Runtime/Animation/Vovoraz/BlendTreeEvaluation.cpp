/*
 * Turns a blend tree and the current parameter values into weighted leaf clips and one blended
 * duration. EvaluateBlendTree walks the node array once from the root: an inner node computes a
 * weight per child and multiplies it by its own, and a leaf with a positive weight is appended to
 * the output. The weighting depends on the node's type: linear between thresholds, one of three 2D
 * schemes, or one parameter per child. The workspace buffers are reused from node to node, so a
 * node's child weights must be passed on before the next node is computed, and simultaneous
 * evaluations need separate workspaces.
 */
#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"

namespace vovoraz
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;
// Starting score in the search for the nearest child on each side. A projection of p onto a unit
// direction is not below -|p|, so a parameter point shorter than 100000 still finds its
// candidates.
constexpr float kNoCandidate = -100000.0f;

// The test is exact, without a tolerance. It singles out a centre child, whose zero length would
// otherwise become a divisor.
bool AtOrigin(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

void Fill(float* weights, uint32_t count, float value)
{
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = value;
}

// The children a 2D weighting may address: one position each.
// ordered pair of children, neighbour lists per child.
uint32_t Usable2DChildren(const Blend2dDataConstant& data)
{
    return data.m_ChildPositionArray.IsNull() ? 0 : data.m_ChildPositionCount;
}

// Finds the entry for children i and j in the two pair tables, which share one index: n = 4, i = 1
// and j = 2 give 2 * 4 + 1 = 9. The 64-bit product keeps a large j * n from wrapping and passing
// the bounds test. On false the callers skip that neighbour.
bool PairIndex(const Blend2dDataConstant& data, uint32_t n, uint32_t i, uint32_t j, uint64_t& index)
{
    index = uint64_t(j) * n + i;
    return index < data.m_ChildPairVectorCount && index < data.m_ChildPairAvgMagInvCount &&
           !data.m_ChildPairVectorArray.IsNull() && !data.m_ChildPairAvgMagInvArray.IsNull();
}

// With null the callers run no neighbour test, and the child keeps its starting weight.
const MotionNeighborList* NeighborList(const Blend2dDataConstant& data, uint32_t i)
{
    if (i >= data.m_ChildNeighborListCount || data.m_ChildNeighborListArray.IsNull())
        return nullptr;
    const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
    return list.m_NeighborArray.IsNull() ? nullptr : &list;
}

// n must not be 0, since the even spread divides by it; the callers return before that. A NaN sum
// fails the comparison and so also ends in the even spread.
void NormaliseOrSpread(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    }
    else
    {
        Fill(weights, n, 1.0f / float(n));
    }
}

// A missing clip has length 0, yet its leaf still counts with its weight in EvaluateBlendTree and
// pulls the mean duration down.
float ClipLength(const BlendTreeClipList& clips, uint32_t clipIndex)
{
    if (clips.m_Clips == nullptr || clipIndex >= clips.m_Count || clips.m_Clips[clipIndex] == nullptr)
        return 0.0f;
    const ClipMuscleConstant& clip = *clips.m_Clips[clipIndex];
    return clip.m_StopTime - clip.m_StartTime;
}

void AppendLeaf(const BlendTreeNodeConstant& node, float weight, int32_t leafIndex, BlendTreeOutput& output,
                uint32_t& used)
{
    if (used >= output.m_Capacity)
        return;
    BlendTreeLeafOutput& leaf = output.m_Leaves[used++];
    leaf.m_Weight = weight;
    leaf.m_ClipIndex = int32_t(node.m_ClipID);
    // A factor of 2 is stored as 0.5, and 0 is stored as 1 to avoid the division.
    leaf.m_ReciprocalDuration = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
    leaf.m_CycleOffset = node.m_CycleOffset;
    leaf.m_Mirror = node.m_Mirror;
    leaf.m_LeafIndex = leafIndex;
}

// Fills the child weights of an inner node; every child gets 0 where the node's type computes nothing.
void InnerNodeWeights(const BlendTreeNodeConstant& node, const ValueArrayConstant* valuesConstant,
                      const ValueArray* values, BlendTreeWorkspace& workspace)
{
    float* scratch = workspace.m_ChildWeights;
    if (node.m_BlendType == uint32_t(BlendTreeType::kDirect))
    {
        ComputeDirectBlendWeights(node, valuesConstant, values, scratch);
        return;
    }
    float x = ReadBlendParameter(valuesConstant, values, node.m_BlendEventID);
    float y = node.m_BlendType == uint32_t(BlendTreeType::kSimple1D)
                  ? 0.0f
                  : ReadBlendParameter(valuesConstant, values, node.m_BlendEventYID);
    // The result can be ignored, because the child weights are zeroed before false can be
    // returned.
    ComputeBlendWeights(node, workspace, scratch, x, y);
}
} // namespace

// The id finds an entry in valuesConstant, and that entry's m_Index finds the slot in values. An
// unknown id, a value that is not a float and a slot past the float array all read as 0, and so
// does a NaN, which would otherwise carry into the weights.
float ReadBlendParameter(const ValueArrayConstant* valuesConstant, const ValueArray* values, uint32_t id)
{
    int32_t index = FindValueIndex(valuesConstant, id);
    if (index < 0 || values == nullptr)
        return 0.0f;
    const ValueConstant& value = valuesConstant->m_ValueArray[index];
    if (value.m_Type != kFloatParameterType || value.m_Index >= values->m_FloatCount ||
        values->m_FloatValues.IsNull())
        return 0.0f;
    float v = values->m_FloatValues[value.m_Index];
    return std::isnan(v) ? 0.0f : v;
}

// A ramp that falls from 1 at the child's own threshold to 0 at the neighbour on x's side. With
// thresholds 0, 1 and 3 and x = 1.5, child 0 gets 0, child 1 gets (1.5 - 3) / (1 - 3) = 0.75 and
// child 2 gets (1.5 - 1) / (3 - 1) = 0.25. The thresholds must ascend, since only the adjacent one
// is looked at.
float Blend1DWeight(const float* thresholds, uint32_t count, uint32_t child, float x)
{
    if (child >= count)
        return 0.0f;
    float e = thresholds[child];
    float g;
    if (x >= e)
    {
        if (child + 1 == count)
            return 1.0f;
        g = thresholds[child + 1];
        if (g < x)
            return 0.0f;
    }
    else
    {
        if (child == 0)
            return 1.0f;
        g = thresholds[child - 1];
        if (g > x)
            return 0.0f;
    }
    float span = e - g;
    // The span is 0 only when x sits on two equal neighbouring thresholds; 1 then replaces 0 / 0.
    return span == 0.0f ? 1.0f : (x - g) / span;
}

namespace
{
// Entries from n on are left untouched, and without thresholds nothing is written, so the caller
// clears the array first, as ComputeBlendWeights does.
void Blend1DWeightsOf(const Blend1dDataConstant& data, uint32_t n, float* childWeights, float x)
{
    if (data.m_ChildThresholdArray.IsNull())
        n = 0;
    n = std::min(n, data.m_ChildCount);
    if (n == 0)
        return;
    const float* thresholds = data.m_ChildThresholdArray.Get();
    // std::clamp is undefined when its upper bound lies below its lower one, so the upper bound is
    // raised to at least the first threshold in case the array does not ascend.
    x = std::clamp(x, thresholds[0], std::max(thresholds[0], thresholds[n - 1]));
    for (uint32_t c = 0; c < n; ++c)
        childWeights[c] = Blend1DWeight(thresholds, n, c, x);
}
} // namespace

void Blend1DWeights(const Blend1dDataConstant& data, float* childWeights, float x)
{
    Blend1DWeightsOf(data, data.m_ChildCount, childWeights, x);
}

namespace
{
// Expresses p through the nearest child on either side of its direction and leaves the rest to a
// centre child. With g at (1, 0), f at (0, 1) and p = (0.25, 0.5), a is 0.25, b is 0.5 and the
// remainder is 0.25.
void Blend2DSimpleDirectionalWeightsOf(const Blend2dDataConstant& data, uint32_t n, float* childWeights,
                                       float x, float y)
{
    n = std::min(n, Usable2DChildren(data));
    if (n == 0)
        return;
    Fill(childWeights, n, 0.0f);
    if (n == 1)
    {
        childWeights[0] = 1.0f;
        return;
    }
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    Vector2f p(x, y);
    // At the origin p has no direction to search by, so a centre child takes everything, or
    // failing that all children share equally.
    if (AtOrigin(p))
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (AtOrigin(positions[i]))
            {
                childWeights[i] = 1.0f;
                return;
            }
        }
        Fill(childWeights, n, 1.0f / float(n));
        return;
    }

    int32_t centre = -1, f = -1, g = -1;
    float bestF = kNoCandidate, bestG = kNoCandidate;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f& c = positions[i];
        if (AtOrigin(c))
        {
            if (centre >= 0)
                return; // two children at the centre: no weighting
            centre = int32_t(i);
            continue;
        }
        Vector2f unit = c / Magnitude(c);
        float u = Dot(p, unit);
        // The cross product gives the side: when positive, p lies counterclockwise of the child,
        // which competes for g; a child exactly in line competes for f. Since the directions are
        // unit vectors, the largest projection marks the smallest angle.
        if (unit.x * p.y - unit.y * p.x > 0.0f)
        {
            if (u > bestG)
            {
                bestG = u;
                g = int32_t(i);
            }
        }
        else if (u > bestF)
        {
            bestF = u;
            f = int32_t(i);
        }
    }

    float remainder = 1.0f;
    if (f >= 0 && g >= 0)
    {
        const Vector2f& fv = positions[f];
        const Vector2f& gv = positions[g];
        // The cross product of g and f, by which the solution of p = a * g + b * f is divided.
        float w = fv.y * gv.x - fv.x * gv.y;
        // Opposite children span no area with p: the weighting would divide by 0, so the remainder
        // goes to the centre (or everyone) as when one side has no child.
        if (w != 0.0f)
        {
            float a = (p.x * fv.y - p.y * fv.x) / w;
            float b = (p.y * gv.x - p.x * gv.y) / w;
            remainder = 1.0f - a - b;
            // p lies beyond the line through f and g, so the two weights are scaled to sum to 1.
            // For p = (1, 1) in the example above a and b are both 1, and each child gets 0.5.
            if (remainder < 0.0f)
            {
                childWeights[g] = a / (a + b);
                childWeights[f] = b / (a + b);
                remainder = 0.0f;
            }
            else if (remainder > 1.0f)
            {
                // a + b is negative when the turn from g through p to f exceeds half a circle. p
                // then lies outside the wedge of the two children, and neither is used.
                childWeights[g] = 0.0f;
                childWeights[f] = 0.0f;
                remainder = 1.0f;
            }
            else
            {
                childWeights[g] = a;
                childWeights[f] = b;
            }
        }
    }
    if (centre >= 0)
    {
        childWeights[centre] = remainder;
        return;
    }
    // Sharing the rest keeps the sum at 1: with only the two children of the example each gains
    // 0.125, which gives 0.375 and 0.625.
    for (uint32_t i = 0; i < n; ++i)
        childWeights[i] += remainder / float(n);
}
} // namespace

void Blend2DSimpleDirectionalWeights(const Blend2dDataConstant& data, float* childWeights, float x, float y)
{
    Blend2DSimpleDirectionalWeightsOf(data, data.m_ChildPositionCount, childWeights, x, y);
}

namespace
{
// A child's weight is the smallest of several ramps, one per listed neighbour, measured in angle
// and distance from the origin. The first loop has to finish before the second, because a ramp may
// read the neighbour's angle. Both scratch arrays need room for n entries.
void Blend2DFreeformDirectionalWeightsOf(const Blend2dDataConstant& data, uint32_t n, float* childWeights,
                                         float* scratchWeights, Vector2f* scratchPoints, float x, float y)
{
    n = std::min(n, Usable2DChildren(data));
    if (n == 0)
        return;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    const bool magnitudes = !data.m_ChildMagnitudeArray.IsNull();
    Vector2f p(x, y);
    float pm = Magnitude(p);
    // scratchPoints[i] holds (angle from p to the child, |p| minus the child's magnitude).
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f& c = positions[i];
        float cm = Magnitude(c);
        float angle = 0.0f;
        if (pm != 0.0f && cm != 0.0f)
        {
            // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN.
            angle = std::acos(std::clamp(Dot(p, c) / (pm * cm), -1.0f, 1.0f));
            if (c.x * p.y - c.y * p.x < 0.0f)
                angle = -angle;
        }
        float childMagnitude =
            magnitudes && i < data.m_ChildMagnitudeCount ? data.m_ChildMagnitudeArray[i] : cm;
        scratchPoints[i] = Vector2f(angle, pm - childMagnitude);
    }

    for (uint32_t i = 0; i < n; ++i)
    {
        // Starts from the angle alone: 1 in line with the child, 0.5 at a right angle, 0 straight
        // opposite.
        float w = 1.0f - std::fabs(scratchPoints[i].x) / kPi;
        const MotionNeighborList* list = NeighborList(data, i);
        for (uint32_t k = 0; list != nullptr && k < list->m_Count; ++k)
        {
            uint32_t j = list->m_NeighborArray[k];
            uint64_t pair;
            if (j >= n || !PairIndex(data, n, i, j, pair))
                continue;
            Vector2f v = data.m_ChildPairVectorArray[pair];
            float m = scratchPoints[i].y * data.m_ChildPairAvgMagInvArray[pair];
            float a = scratchPoints[i].x;
            // A child at the origin has no direction, so p's angle to the other child of the pair
            // stands in for the stored one. Children in the same direction (v.x is 0) are told
            // apart by distance only. With p at the origin the computed angles are 0, and a = v.x
            // counts as the full angular step to the neighbour.
            if (AtOrigin(positions[i]))
                v.x = scratchPoints[j].x;
            else if (AtOrigin(positions[j]))
                v.x = scratchPoints[i].x;
            else if (v.x == 0.0f)
                a = 0.0f;
            else if (pm == 0.0f)
                a = v.x;
            float length = v.x * v.x + v.y * v.y;
            if (length == 0.0f)
                continue;
            // Projects p's offset from child i onto the step to the neighbour, so h drops from 1
            // to 0 along that step. With v = (1, 1), a = 0.5 and m = 0.5 it is 1 - 1 / 2 = 0.5.
            float h = 1.0f - (a * v.x + m * v.y) / length;
            if (h <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        scratchWeights[i] = w;
    }
    for (uint32_t i = 0; i < n; ++i)
        childWeights[i] = scratchWeights[i];
    NormaliseOrSpread(childWeights, n);
}
} // namespace

void Blend2DFreeformDirectionalWeights(const Blend2dDataConstant& data, float* childWeights,
                                       float* scratchWeights, Vector2f* scratchPoints, float x, float y)
{
    Blend2DFreeformDirectionalWeightsOf(data, data.m_ChildPositionCount, childWeights, scratchWeights,
                                        scratchPoints, x, y);
}

namespace
{
// The same minimum of ramps, taken on plain offsets. For children at (0, 0) and (2, 0) whose table
// entries are (2, 0) and 0.25, p = (0.5, 0) gives the first child 1 - 0.5 * 2 * 0.25 = 0.75.
void Blend2DFreeformCartesianWeightsOf(const Blend2dDataConstant& data, uint32_t n, float* childWeights,
                                       float* scratchWeights, Vector2f* scratchPoints, float x, float y)
{
    n = std::min(n, Usable2DChildren(data));
    if (n == 0)
        return;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    Vector2f p(x, y);
    for (uint32_t i = 0; i < n; ++i)
        scratchPoints[i] = p - positions[i];
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList* list = NeighborList(data, i);
        for (uint32_t k = 0; list != nullptr && k < list->m_Count; ++k)
        {
            uint32_t j = list->m_NeighborArray[k];
            uint64_t pair;
            if (j == i || j >= n || !PairIndex(data, n, i, j, pair))
                continue;
            float h = 1.0f - Dot(scratchPoints[i], data.m_ChildPairVectorArray[pair]) *
                                 data.m_ChildPairAvgMagInvArray[pair];
            if (h < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        scratchWeights[i] = w;
    }
    for (uint32_t i = 0; i < n; ++i)
        childWeights[i] = scratchWeights[i];
    // All children outside their bands: spread evenly, as the directional weighting does.
    NormaliseOrSpread(childWeights, n);
}
} // namespace

void Blend2DFreeformCartesianWeights(const Blend2dDataConstant& data, float* childWeights,
                                     float* scratchWeights, Vector2f* scratchPoints, float x, float y)
{
    Blend2DFreeformCartesianWeightsOf(data, data.m_ChildPositionCount, childWeights, scratchWeights,
                                      scratchPoints, x, y);
}

// childWeights needs room for node.m_ChildCount entries. They are zeroed first, so children past
// the usable count get 0, as do all of them when the answer is false: data absent, or a type not
// handled here, such as kDirect.
bool ComputeBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace,
                         float* childWeights, float x, float y)
{
    Fill(childWeights, node.m_ChildCount, 0.0f);
    switch (node.m_BlendType)
    {
        case uint32_t(BlendTreeType::kSimple1D):
            if (node.m_Blend1dData.IsNull())
                return false;
            Blend1DWeightsOf(*node.m_Blend1dData, node.m_ChildCount, childWeights, x);
            return true;
        case uint32_t(BlendTreeType::kSimpleDirectional2D):
        case uint32_t(BlendTreeType::kFreeformDirectional2D):
        case uint32_t(BlendTreeType::kFreeformCartesian2D):
        {
            if (node.m_Blend2dData.IsNull())
                return false;
            // The weightings address their children through the positions: never more than the node has,
            // nor more than the workspace's scratch holds.
            const Blend2dDataConstant& data = *node.m_Blend2dData;
            uint32_t n = std::min(node.m_ChildCount, workspace.m_NodeCount);
            if (node.m_BlendType == uint32_t(BlendTreeType::kSimpleDirectional2D))
                Blend2DSimpleDirectionalWeightsOf(data, n, childWeights, x, y);
            else if (node.m_BlendType == uint32_t(BlendTreeType::kFreeformDirectional2D))
                Blend2DFreeformDirectionalWeightsOf(data, n, childWeights, workspace.m_FreeformWeights,
                                                    workspace.m_FreeformPoints, x, y);
            else
                Blend2DFreeformCartesianWeightsOf(data, n, childWeights, workspace.m_FreeformWeights,
                                                  workspace.m_FreeformPoints, x, y);
            return true;
        }
        default:
            return false;
    }
}

void ComputeDirectBlendWeights(const BlendTreeNodeConstant& node, const ValueArrayConstant* valuesConstant,
                               const ValueArray* values, float* childWeights)
{
    Fill(childWeights, node.m_ChildCount, 0.0f);
    if (node.m_BlendDirectData.IsNull())
        return;
    const BlendDirectDataConstant& data = *node.m_BlendDirectData;
    uint32_t n = data.m_ChildBlendEventIDArray.IsNull()
                     ? 0
                     : std::min(node.m_ChildCount, data.m_ChildBlendEventIDCount);
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t id = data.m_ChildBlendEventIDArray[i];
        // An id of 0 means no parameter and gives 0 without a lookup.
        float v = id == 0 ? 0.0f : ReadBlendParameter(valuesConstant, values, id);
        childWeights[i] = std::max(v, 0.0f);
        sum += v;
    }
    // Sums of at most 1 are kept even when the node normalises: 0.2 and 0.3 stay as they are,
    // while 1 and 3 become 0.25 and 0.75.
    if (sum > 1.0f && data.m_NormalizedBlendValues)
        for (uint32_t i = 0; i < n; ++i)
            childWeights[i] /= sum;
}

// One forward pass does the work, so a parent must come before its children in the node array: a
// leaf visited before its parent still has weight 0 and is left out.
void EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant* valuesConstant,
                       const ValueArray* values, BlendTreeWorkspace& workspace, BlendTreeOutput& output,
                       const BlendTreeClipList& clips)
{
    // Marks the slots as empty, so that leaves of an earlier evaluation are not taken for current
    // ones.
    for (uint32_t i = 0; i < output.m_Capacity; ++i)
        output.m_Leaves[i].m_ClipIndex = -1;
    output.m_Duration = 0.0f;

    uint32_t nodes = tree.m_NodeArray.IsNull() ? 0 : tree.m_NodeCount;
    float duration = 0.0f;
    float weightSum = 0.0f;
    // A tree with more nodes than the workspace holds is not evaluated; the result is no leaves
    // and a duration of 1.
    if (nodes > 0 && nodes <= workspace.m_NodeCount && workspace.m_NodeWeights != nullptr)
    {
        Fill(workspace.m_NodeWeights, nodes, 0.0f);
        workspace.m_NodeWeights[0] = 1.0f;
        uint32_t used = 0;
        int32_t leafIndex = 0;
        for (uint32_t n = 0; n < nodes; ++n)
        {
            if (tree.m_NodeArray[n].IsNull())
                continue;
            const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
            float weight = workspace.m_NodeWeights[n];
            if (node.m_ClipID != kLeafClipNone)
            {
                if (weight > 0.0f)
                {
                    AppendLeaf(node, weight, leafIndex, output, used);
                    // m_Duration scales the clip's length: length 2, factor 0.5 and weight 0.5 add
                    // 0.5. fabs makes a negative factor count by its size.
                    duration += std::fabs(ClipLength(clips, node.m_ClipID) * node.m_Duration) * weight;
                    weightSum += weight;
                }
                // Leaves of weight 0 are counted too, so a leaf keeps its index whatever the
                // parameters are.
                ++leafIndex;
                continue;
            }
            uint32_t children = node.m_ChildIndices.IsNull() ? 0 : node.m_ChildCount;
            if (children == 0 || children > workspace.m_NodeCount)
                continue;
            if (weight != 0.0f)
                InnerNodeWeights(node, valuesConstant, values, workspace);
            else
                Fill(workspace.m_ChildWeights, children, 0.0f);
            for (uint32_t k = 0; k < children; ++k)
            {
                // The product carries the root's weight down the tree: a node at 0.5 with a child
                // weight of 0.25 passes on 0.125. It is assigned, not added, so a node listed
                // under two parents keeps the value written last.
                uint32_t child = node.m_ChildIndices[k];
                if (child < nodes)
                    workspace.m_NodeWeights[child] = workspace.m_ChildWeights[k] * weight;
            }
        }
    }
    // Turns the sum into a mean when the weights total less than 1: durations 2 and 4 at weight
    // 0.25 each add up to 1.5, and 1.5 / 0.5 = 3. Without any weighted leaf the duration is 1,
    // which also avoids dividing by 0.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    output.m_Duration = duration;
}

} // namespace vovoraz
