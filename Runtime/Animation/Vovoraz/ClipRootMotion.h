#pragma once
// The root motion of one clip over one step: from the clip's values sampled at the previous and the
// current time, the step's duration and velocities, the body relative to the motion transform, the
// motion transform itself and, for a humanoid, the feet with their movement and speeds. The motion
// transform comes from the clip's motion curves when it has any; otherwise it is derived from the root
// curves (their heading only, offset and partly baked into the pose as the clip's options say).
//
// Stateless; runs on whatever thread evaluates the clip and allocates nothing.

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"

namespace vovoraz
{

struct ClipRootMotionInput
{
    float m_Time = 0.0f;         // current normalized time
    float m_PreviousTime = 0.0f; // normalized time of the previous evaluation
    float m_Speed = 1.0f;        // a sign bit plays backwards; the step is divided by its magnitude
    bool m_Mirror = false;       // combined with the clip's own mirroring
    float m_CycleOffset = 0.0f;  // added to the clip's cycle offset
    bool m_AccumulateCycles = false;
    bool m_RemoveStartOffset = true;
};

// The reference transforms an evaluation can report.
enum ClipRootMotionReference
{
    kReferenceCurrent = 0,
    kReferenceStop,
    kReferenceStart,
    kReferenceCount
};

// previousValues and currentValues are the clip's values sampled at the two times (they may be the same
// array). references, when not null, receives kReferenceCount transforms. m_GravityWeight and
// m_SampledMotionX of the result are left to the caller.
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipRootMotionInput& input,
                            const float* previousValues, const float* currentValues, RootMotionResult& result,
                            bool humanoid, xform* references);

// The fraction u of m: u times its translation and its rotation interpolated in the tangent of the half
// angle (a w below 1e-6 in magnitude counts as 1e-6).
xform TanInterp(const xform& m, float u);

} // namespace vovoraz
