#pragma once
// Which kinds of curves a clip constant has, read from its humanoid index table, and how many values its
// stores produce.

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
// The values of the clip's three stores together; 0 without a clip.
uint32_t ClipCurveCount(const ClipMuscleConstant& constant);

} // namespace vovoraz
