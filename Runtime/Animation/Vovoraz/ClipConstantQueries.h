#pragma once
// Which kinds of curves a clip constant has, read from its humanoid index table, and how many values its
// stores produce; and the summary values a clip's constant carries beside its curves, computed by sampling
// the clip when the constant is built (on the building thread, with temporaries of its own).

#include <cstdint>

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"

namespace vovoraz
{

// Any of the motion curves 0..6.
bool ClipHasMotionCurves(const ClipMuscleConstant& constant);
// Any of the root curves 7..13.
bool ClipHasRootCurves(const ClipMuscleConstant& constant);
// Any of the human curves 14..199 (goals, muscles, fingers, translations).
bool ClipHasHumanCurves(const ClipMuscleConstant& constant);
// Which of the root position curves (RootT, slots 7..9), root rotation curves (RootQ, 10..13) and
// muscle curves (14..199) the clip maps. The clip has root motion when it has either root kind.
struct ClipRootCurves
{
    bool m_Position = false;
    bool m_Rotation = false;
    bool m_Muscles = false;
};
ClipRootCurves ClipConstantHasRootCurves(const ClipMuscleConstant& constant);
// The values of the clip's three stores together; 0 without a clip.
uint32_t ClipCurveCount(const ClipMuscleConstant& constant);

// Samples the clip at its start and stop times: each value's start and stop, the root at both ends and,
// for a humanoid, the pose change over the clip (the start pose relative to the stop pose) and the feet at
// the start. Nothing is written when the sampling records cannot be had.
void ClipComputeStartStopValues(ClipMuscleConstant& constant, bool humanoid);
// The clip's average root velocity (in the frame of each previous sample) and turn rate about the vertical
// axis over intervals evenly spaced samples; no intervals give zero.
void ClipComputeAverageSpeed(ClipMuscleConstant& constant, int32_t intervals);

} // namespace vovoraz
