#pragma once
// The human pose of a humanoid clip at one time: read from its sampled values, corrected by the loop
// blend, mirrored when asked, and placed in the space of the clip's root frame (the body transform its
// root-motion evaluation reported), so that poses of several clips blend.
//
// Reads only constant data and writes only the pose; any thread.

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"

namespace vovoraz
{

// The share of the clip's start-to-stop pose change applied at the input's time: the loop position,
// counted from the end when playing backwards.
float ClipLoopBlendWeight(const ClipMuscleConstant& constant, const ClipRootMotionInput& input);

void ClipEvaluateHumanPose(const ClipMuscleConstant& constant, const ClipRootMotionInput& input,
                           const float* values, const RootMotionResult& rootMotion, HumanPose& pose);

} // namespace vovoraz
