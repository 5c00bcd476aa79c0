#pragma once
// Blend tree evaluation: the current parameter values turned into a list of weighted leaves and the
// blended duration of a state's motion. Inner nodes share their weight among their children through one
// of five weightings (1D thresholds, 2D simple directional, 2D freeform directional, 2D freeform
// Cartesian, direct); leaves name clips of the controller's clip list.
//
// Evaluation allocates nothing: the node weights and scratch come from the BlendTreeWorkspace and the
// leaves go to the BlendTreeOutput made with the controller's records. The constant was checked when it
// was read; the evaluation still keeps every index inside the arrays it was given, so a tree larger than
// its workspace evaluates to no leaves instead of writing past it. Threads: none shared; a workspace and an
// output belong to one evaluation at a time.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"

namespace vovoraz
{

struct ClipMuscleConstant;

enum class BlendTreeType : uint32_t
{
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
    kDirect = 4,
};

// The clips a tree's leaves index by m_ClipID; an entry may be null (a clip without its constant).
// The m_ClipID of a node that plays no clip (an inner node).
inline constexpr uint32_t kLeafClipNone = 0xFFFFFFFFu;

struct BlendTreeClipList
{
    const ClipMuscleConstant* const* m_Clips = nullptr;
    uint32_t m_Count = 0;
};

// Fills output with the weighted leaves (weight > 0) in node order and the blended duration. A parameter
// the values constant lacks reads as 0, as does a value that is not a number.
void EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant* valuesConstant,
                       const ValueArray* values, BlendTreeWorkspace& workspace, BlendTreeOutput& output,
                       const BlendTreeClipList& clips);

// The child weights of a 1D or 2D node (types 0 to 3) into childWeights (the node's child count); false,
// with every child weight 0, for other types or a node without the data its type needs.
bool ComputeBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace,
                         float* childWeights, float x, float y);

// The child weights of a direct node: each child's own parameter, negatives counted 0 (yet summed), and
// divided by the sum when normalisation is on and the sum passes 1.
void ComputeDirectBlendWeights(const BlendTreeNodeConstant& node, const ValueArrayConstant* valuesConstant,
                               const ValueArray* values, float* childWeights);

void Blend1DWeights(const Blend1dDataConstant& data, float* childWeights, float x);
float Blend1DWeight(const float* thresholds, uint32_t count, uint32_t child, float x);
void Blend2DSimpleDirectionalWeights(const Blend2dDataConstant& data, float* childWeights, float x, float y);
// The scratch arrays hold one entry per child.
void Blend2DFreeformDirectionalWeights(const Blend2dDataConstant& data, float* childWeights,
                                       float* scratchWeights, Vector2f* scratchPoints, float x, float y);
void Blend2DFreeformCartesianWeights(const Blend2dDataConstant& data, float* childWeights,
                                     float* scratchWeights, Vector2f* scratchPoints, float x, float y);

// The float value of the parameter id; 0 when the constant lacks it, it indexes past the floats, or the
// stored value is not a number.
float ReadBlendParameter(const ValueArrayConstant* valuesConstant, const ValueArray* values, uint32_t id);

} // namespace vovoraz
