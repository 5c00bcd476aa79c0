#pragma once
// Reading a clip's values as transforms and human poses, and the small root-motion helpers of clip
// evaluation: clip time from normalized time, whole loop cycles, and root offsets.
//
// Values are a clip's sampled values, one float per clip value in the clip's value order; a muscle curve k
// (0..199) is value m_IndexArray[k], or absent for -1. A seven-curve group at base k is T.x, T.y, T.z, Q.x,
// Q.y, Q.z, Q.w; absent curves read 0, an absent Q.w 1, so a group without curves is the identity.
//
// Pure functions of their arguments; any thread.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"

namespace vovoraz
{

// The bases of the seven-curve groups.
inline constexpr int32_t kMotionGroup = 0;
inline constexpr int32_t kRootGroup = 7;
inline constexpr int32_t kGoalGroup = 14; // + 7 per goal

// Whole loop cycles are kept within this many either way, so that composing them stays bounded.
inline constexpr int32_t kMaxLoopCycles = 1 << 24;

// A constant for clip whose defaults are ClipMuscleConstantInit's with the range 0 to 1 and no loop or
// root-motion option, and a zeroed start and stop for each of the clip's values. Null, with an error,
// when the allocator refuses or the clip claims more values than a constant can count.
ClipMuscleConstant* CreateClipMuscleConstant(const Clip* clip, memory::RuntimeBaseAllocator& allocator);

// Maps normalized time t onto the clip's range [start, stop]: looping takes the fraction of t + offset
// (shifted up by one when negative is set; the caller passes whether the current normalized time is below
// 0) and reports the whole part in cycles, a clip that does not loop clamps t to [0, 1] and reports no
// cycles. A speed with its sign bit set plays the clip backwards.
float ClipTimeFromNormalized(float t, float start, float stop, float offset, bool loop, float speed,
                             float* normalized, float* cycles, bool negative);
// Whole cycles as a count: NaN gives 0, anything beyond kMaxLoopCycles either way is held there.
int32_t ClipLoopCycleCount(float cycles);

void XformFromDeltaStart(xform& out, const ClipMuscleConstant& constant, int32_t base);
void XformFromDeltaStop(xform& out, const ClipMuscleConstant& constant, int32_t base);
void XformFromClipValues(xform& out, const ClipMuscleConstant& constant, const float* values, int32_t base);

// The root, the goal transforms, the muscles, the finger values and the translation values of pose from
// the values; look-at, goal scales, weights and hints, grab transforms and hand values stay.
void HumanPoseFromClipValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
// The same from the start of each value; deltas holds the constant's m_ValueArrayCount entries.
void HumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);

// x's translation and rotation composed with themselves n times (the identity for n < 1), unit scale.
// The count is held within kMaxLoopCycles and the power taken by repeated squaring.
void XformPower(xform& out, const xform& x, int32_t n);
// x moved by n whole cycles of the motion from start to stop (backwards for a speed with its sign bit
// set); x's scale is kept.
void ApplyLoopCycles(xform& out, const xform& x, const xform& start, const xform& stop, int32_t n,
                     float speed);
// Offsets x by dt (not rotated) and turns it by dq, then takes the rotation, the height or the horizontal
// position of reference where asked (reference is read after the offset, so x itself may be passed).
void ApplyRootOffset(xform& x, const float3& dt, const float4& dq, const xform& reference, bool keepRotation,
                     bool keepHeight, bool keepHorizontal);

// The rotation about the vertical axis that q contains (its heading): (0, q.y, 0, q.w) normalised, the
// identity when q has neither.
float4 HeadingRotation(const float4& q);
// A turn about the vertical axis by degrees, wrapped into half a turn either way.
float4 OrientationOffsetRotation(float degrees);
// w for dividing a rotation's vector part by it: a w below 1e-6 in magnitude counts as 1e-6.
float TangentGuardedW(float w);

} // namespace vovoraz
